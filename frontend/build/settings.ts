// Build settings of the host pages.

const DEFAULT_CDN_ORIGIN = 'https://cdn.jsdelivr.net';

/**
 * The https origin the reading-font stylesheet comes from, taken from
 * QUILLNEST_CDN_ORIGIN (unset: the default; empty: no outside stylesheet).
 * It must match the origin the native build puts into the page policy.
 */
export function cdnOrigin(value: string | undefined): string {
  if (value === undefined) return DEFAULT_CDN_ORIGIN;
  if (value === '') return '';
  if (!/^https:\/\/[A-Za-z0-9.-]+(:[0-9]+)?$/.test(value)) {
    throw new Error(`QUILLNEST_CDN_ORIGIN must be an https origin such as ${DEFAULT_CDN_ORIGIN}, got "${value}"`);
  }
  return value;
}

// The dates and the rights notice of privacy.html.
export const privacyStatement: Record<string, string> = {
  version: '1.0',
  effectiveDate: '2026 年 12 月 1 日',
  updatedDate: '2026 年 12 月 1 日',
  rightsNotice: '© 2026 QuillNest 开发者。保留所有权利。',
};

// The about dialog's web site (empty: no "官网" link) and its legal notice.
export const aboutSettings = {
  website: '',
  legalNotice: privacyStatement.rightsNotice!,
};
