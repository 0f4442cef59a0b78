// The kind badge of a library item: its text, style class and title.

const badgeClasses: Record<string, string> = {
  PDF: 'pdf',
  SHEET: 'table',
  XLSX: 'table',
  XLS: 'table',
  CSV: 'table',
  DOCX: 'doc',
  DOC: 'doc',
  NOTE: 'note',
  INSIGHT: 'insight',
};

export type KindBadge = { text: string; className: string; title: string };

export function kindBadge(item: { kind: string; format?: string }): KindBadge {
  const format = item.format ?? item.kind;
  const text = format === 'Visualization' ? 'D3' : format.toUpperCase();
  return {
    text,
    className: badgeClasses[text] ?? item.kind,
    title: `${text}${item.kind === 'source' ? ' source' : ' deliverable'}`,
  };
}
