/** The https origin of the reading-font stylesheet, fixed at build time; empty for none. */
declare const __QUILLNEST_CDN_ORIGIN__: string;
