/** The https origin of the reading-font stylesheet, fixed at build time; empty for none. */
declare const __QUILLNEST_CDN_ORIGIN__: string;
/** The maker's web site for the about dialog's "官网", fixed at build time; empty for none. */
declare const __QUILLNEST_WEBSITE__: string;
/** The one-line legal notice of the about dialog. */
declare const __QUILLNEST_LEGAL_NOTICE__: string;
