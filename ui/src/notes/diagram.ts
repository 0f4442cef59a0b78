// The Diagram dialect: a small, safe subset of SVG read from a note and rebuilt from allow-lists.

export type DiagramNode =
  | { type: 'element'; name: string; attributes: Record<string, string>; children: DiagramNode[] }
  | { type: 'text'; value: string };

export type Diagram = {
  title: string;
  description: string | null;
  width: number;
  height: number;
  children: DiagramNode[];
};

export type DiagramResult = { ok: true; diagram: Diagram } | { ok: false; message: string };

export const diagramTextLimit = 80_000;
const elementLimit = 250;
const depthLimit = 8;
const sizeLimit = 4096;

const drawingElements = new Set([
  'g',
  'rect',
  'circle',
  'ellipse',
  'line',
  'path',
  'polyline',
  'polygon',
  'text',
  'tspan',
]);

const numericAttributes = new Set(['x', 'y', 'width', 'height', 'rx', 'ry', 'cx', 'cy', 'r', 'x1', 'y1', 'x2', 'y2']);

const classNames = new Set(
  'node node-accent node-muted zone edge edge-accent edge-dashed label sub eyebrow axis tick tag dot dot-accent bar bar-accent bar-muted bar-danger series-1 series-2 series-3 series-4 range rule band cell cell-head'.split(
    ' ',
  ),
);

const decimal = /^-?(\d+(\.\d*)?|\.\d+)$/;

const valueChecks: Record<string, (value: string) => boolean> = {
  className: (value) => classNames.has(value),
  textAnchor: (value) => ['start', 'middle', 'end'].includes(value),
  dominantBaseline: (value) => ['auto', 'middle', 'central', 'hanging'].includes(value),
  points: (value) => /^[\d.,\-\s]*$/.test(value),
  d: (value) => /^[MLHVQAZ\d.,\-\s]*$/.test(value),
  markerEnd: (value) => value === 'arrow' || value === 'arrow-accent',
};

function attributeAllowed(name: string, value: string): boolean {
  if (numericAttributes.has(name)) return decimal.test(value);
  const check = Object.hasOwn(valueChecks, name) ? valueChecks[name] : undefined;
  return check !== undefined && check(value);
}

class DiagramError extends Error {}

// Inside every tag, `name={12}` becomes `name="12"`; quoted values are left as written.
export function rewriteBracedNumbers(text: string): string {
  return text.replace(/<[^<>]*>/g, (tag) => {
    let out = '';
    let quote: string | null = null;
    for (let index = 0; index < tag.length; index += 1) {
      const char = tag[index];
      if (quote) {
        if (char === quote) quote = null;
        out += char;
        continue;
      }
      if (char === '"' || char === "'") {
        quote = char;
        out += char;
        continue;
      }
      if (char === '{') {
        const braced = /^\{\s*(-?(?:\d+(?:\.\d*)?|\.\d+))\s*\}/.exec(tag.slice(index));
        if (braced) {
          out += `"${braced[1]}"`;
          index += braced[0].length - 1;
          continue;
        }
      }
      out += char;
    }
    return out;
  });
}

function sizeAttribute(root: Element, name: 'width' | 'height'): number {
  const raw = root.getAttribute(name);
  const value = raw === null || raw.trim() === '' ? Number.NaN : Number(raw);
  if (!Number.isFinite(value) || value <= 0 || value > sizeLimit)
    throw new DiagramError(`Set a valid diagram ${name}.`);
  return value;
}

function convertChildren(parent: Element, depth: number, count: { elements: number }): DiagramNode[] {
  const nodes: DiagramNode[] = [];
  for (const child of Array.from(parent.childNodes)) {
    if (child.nodeType === 3 || child.nodeType === 4) {
      nodes.push({ type: 'text', value: child.nodeValue ?? '' });
      continue;
    }
    if (child.nodeType !== 1) continue;
    const element = child as Element;
    if (!drawingElements.has(element.localName) || element.namespaceURI !== null || element.prefix)
      throw new DiagramError('Unsupported drawing element.');
    count.elements += 1;
    if (count.elements > elementLimit || depth > depthLimit)
      throw new DiagramError('This drawing exceeds the diagram size limit.');
    const attributes: Record<string, string> = {};
    for (const attribute of Array.from(element.attributes)) {
      if (!attributeAllowed(attribute.name, attribute.value))
        throw new DiagramError(`Unsupported diagram attribute: ${attribute.name}`);
      attributes[attribute.name] = attribute.value;
    }
    nodes.push({
      type: 'element',
      name: element.localName,
      attributes,
      children: convertChildren(element, depth + 1, count),
    });
  }
  return nodes;
}

// Reads one Diagram block; every refusal carries the sentence the preview shows.
export function parseDiagram(text: string): DiagramResult {
  try {
    if (text.length > diagramTextLimit || text.includes('<!') || text.includes('<?'))
      throw new DiagramError('Unsupported diagram markup.');
    const document = new DOMParser().parseFromString(rewriteBracedNumbers(text), 'application/xml');
    const root = document.documentElement;
    if (
      !root ||
      root.localName !== 'Diagram' ||
      root.namespaceURI !== null ||
      document.getElementsByTagName('parsererror').length > 0
    ) {
      throw new DiagramError('Check the Diagram tags and attributes.');
    }
    const width = sizeAttribute(root, 'width');
    const height = sizeAttribute(root, 'height');
    const children = convertChildren(root, 1, { elements: 0 });
    return {
      ok: true,
      diagram: {
        title: root.getAttribute('title') ?? 'Pellam diagram',
        description: root.getAttribute('description'),
        width,
        height,
        children,
      },
    };
  } catch (error) {
    return { ok: false, message: error instanceof Error && error.message ? error.message : 'Invalid diagram.' };
  }
}
