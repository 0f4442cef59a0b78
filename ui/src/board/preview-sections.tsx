// The board preview's sections that the readings views draw: the hourly readings card and the reading
// history. Until those views are part of the page the preview leaves their places empty.
import type { PreviewSections } from './BoardPreview';

export const boardPreviewSections: PreviewSections = {};
