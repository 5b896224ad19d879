// The preview styles. A style is only the class "pv-" + id on the preview's
// article; the rules of all but "classic" live in one lazily loaded sheet.

export type StyleGroupId = 'doc' | 'visual' | 'industry';

export interface PreviewStyle {
  id: string;
  name: string;
  /** Short description, also the entry's accessible label. */
  desc: string;
  /** Colour of the entry's dot. */
  color: string;
  group: StyleGroupId;
}

export const CLASSIC = 'classic';

const row = (id: string, name: string, desc: string, color: string, group: StyleGroupId): PreviewStyle => ({
  id,
  name,
  desc,
  color,
  group,
});

export const PREVIEW_STYLES: readonly PreviewStyle[] = [
  row('classic', '经典', '原生排版', '#8e8e93', 'doc'),
  row('github', 'GitHub', '工程标准', '#0969da', 'doc'),
  row('typora', 'Typora', '松弛柔和', '#4183c4', 'doc'),
  row('notion', 'Notion', '暖灰块状', '#8a857b', 'doc'),
  row('gdocs', 'Google Docs', '公文气质', '#1155cc', 'doc'),
  row('wechat', '公众号', '中文当红', '#07c160', 'doc'),
  row('glass', '毛玻璃', '深色科技感', '#7C5CFF', 'visual'),
  row('enterprise', '企业', '克制专业', '#2F6BFF', 'visual'),
  row('brutal', '粗野', '高对比硬派', '#FF4DB8', 'visual'),
  row('magazine', '杂志', 'Serif 排版', '#111111', 'visual'),
  row('paper', '纸感', '温暖衬线', '#C96F3D', 'visual'),
  row('gallery', '画廊', '极简留白', '#77736B', 'visual'),
  row('luxury', '轻奢', '金黑反差', '#B9975B', 'visual'),
  row('handcraft', '手作', '手绘虚线', '#B8643A', 'visual'),
  row('medical', '医疗', '清洁安全', '#2D8C87', 'industry'),
  row('healing', '疗愈', '有机柔和', '#8FA68E', 'industry'),
  row('finance', '金融', '深蓝金色', '#D5A84D', 'industry'),
  row('education', '教育', '明快圆角', '#5B6CFF', 'industry'),
  row('developer', '开发者', '深色代码风', '#62F6A8', 'industry'),
  row('data', '数据', '学术报告感', '#2978B5', 'industry'),
  row('gaming', '游戏', '霓虹赛博', '#FF3CAC', 'industry'),
  row('dining', '餐饮', '深棕复古', '#C87941', 'industry'),
  row('travel', '旅行', '天空蓝海', '#16445C', 'industry'),
  row('charity', '公益', '温暖理性', '#F26B3A', 'industry'),
  row('playful', '童趣', '大圆角软阴影', '#5DB7FF', 'industry'),
  row('greentech', '绿色科技', '自然绿秩序感', '#67B26F', 'industry'),
];

export type PickerGroupId = 'favorites' | StyleGroupId;

export interface PickerGroup {
  id: PickerGroupId;
  label: string;
  openByDefault: boolean;
}

export const PICKER_GROUPS: readonly PickerGroup[] = [
  { id: 'favorites', label: '喜好', openByDefault: true },
  { id: 'doc', label: '文档', openByDefault: false },
  { id: 'visual', label: '视觉', openByDefault: false },
  { id: 'industry', label: '行业', openByDefault: false },
];

const byId = new Map(PREVIEW_STYLES.map((s) => [s.id, s]));

export function findStyle(id: string): PreviewStyle | undefined {
  return byId.get(id);
}

/** The catalogue name an export carries, or empty text for an unknown id. */
export function styleName(id: string): string {
  return byId.get(id)?.name ?? '';
}

/** The article's classes for a style. */
export function articleClass(id: string): string {
  return `measure pv-${id}`;
}
