// The settings panel and the AI assist's section in it: a chunk of its own,
// loaded the first time the panel opens.
export { default as SettingsPanel } from './SettingsPanel.svelte';
export { default as AiSettingsSection } from '../ai/AiSettingsSection.svelte';
