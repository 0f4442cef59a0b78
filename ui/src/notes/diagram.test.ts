// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { parseDiagram, rewriteBracedNumbers } from './diagram';

const wrap = (inner: string, root = 'width="200" height="100"') => `<Diagram ${root}>${inner}</Diagram>`;
const rects = (count: number) => '<rect x="1" y="1" width="2" height="2"/>'.repeat(count);
const nested = (depth: number) => '<g>'.repeat(depth) + '</g>'.repeat(depth);

describe('parseDiagram', () => {
  it.each([
    ['braced number', wrap('<rect x={10} y={-3.5} width="5" height=".5"/>'), null],
    ['250 elements', wrap(rects(250)), null],
    ['8 levels', wrap(nested(8)), null],
    [
      'every allowed attribute form',
      wrap(
        '<path d="M 0 0 L 10,10 Q 1 2 3 4 A 1 1 0 0 1 5 5 Z" className="edge-dashed" markerEnd="arrow-accent"/><text textAnchor="middle" dominantBaseline="central">a<tspan className="sub">b</tspan></text><polygon points="0,0 1,-1 2.5,3"/>',
      ),
      null,
    ],
    ['251 elements', wrap(rects(251)), 'This drawing exceeds the diagram size limit.'],
    ['9 levels', wrap(nested(9)), 'This drawing exceeds the diagram size limit.'],
    ['unit on x', wrap('<rect x="10px"/>'), 'Unsupported diagram attribute: x'],
    ['onclick', wrap('<rect onclick="alert(1)"/>'), 'Unsupported diagram attribute: onclick'],
    ['style', wrap('<rect style="fill:red"/>'), 'Unsupported diagram attribute: style'],
    ['SVG spelling of class', wrap('<rect class="node"/>'), 'Unsupported diagram attribute: class'],
    ['class outside the list', wrap('<rect className="evil"/>'), 'Unsupported diagram attribute: className'],
    ['lower-case path command', wrap('<path d="m 0 0"/>'), 'Unsupported diagram attribute: d'],
    ['foreign marker', wrap('<line markerEnd="url(#x)"/>'), 'Unsupported diagram attribute: markerEnd'],
    ['foreignObject', wrap('<foreignObject/>'), 'Unsupported drawing element.'],
    ['script', wrap('<script>alert(1)</script>'), 'Unsupported drawing element.'],
    ['doctype', `<!DOCTYPE x>${wrap('')}`, 'Unsupported diagram markup.'],
    ['comment', wrap('<!-- hi -->'), 'Unsupported diagram markup.'],
    ['processing instruction', `<?xml version="1.0"?>${wrap('')}`, 'Unsupported diagram markup.'],
    ['over 80,000 characters', wrap(' '.repeat(80_000)), 'Unsupported diagram markup.'],
    ['other root', '<svg width="10" height="10"/>', 'Check the Diagram tags and attributes.'],
    ['broken XML', wrap('<rect>'), 'Check the Diagram tags and attributes.'],
    ['missing width', wrap('', 'height="10"'), 'Set a valid diagram width.'],
    ['zero height', wrap('', 'width="10" height="0"'), 'Set a valid diagram height.'],
    ['height over 4096', wrap('', 'width="10" height="4097"'), 'Set a valid diagram height.'],
    ['width not a number', wrap('', 'width="wide" height="10"'), 'Set a valid diagram width.'],
  ])('%s', (_name, text, message) => {
    const result = parseDiagram(text);
    if (message === null) expect(result).toMatchObject({ ok: true });
    else expect(result).toEqual({ ok: false, message });
  });

  it('reads a braced number as the same number and keeps text between elements', () => {
    const result = parseDiagram(
      wrap('<text x={10}>Load <tspan>MW</tspan></text>', 'width={320} height="80" title="Flows" description="Daily"'),
    );
    expect(result).toEqual({
      ok: true,
      diagram: {
        title: 'Flows',
        description: 'Daily',
        width: 320,
        height: 80,
        children: [
          {
            type: 'element',
            name: 'text',
            attributes: { x: '10' },
            children: [
              { type: 'text', value: 'Load ' },
              { type: 'element', name: 'tspan', attributes: {}, children: [{ type: 'text', value: 'MW' }] },
            ],
          },
        ],
      },
    });
  });

  it('names an untitled diagram', () => {
    expect(parseDiagram(wrap(''))).toMatchObject({ ok: true, diagram: { title: 'Pellam diagram', description: null } });
  });
});

describe('rewriteBracedNumbers', () => {
  it.each([
    ['<rect x={12} y={-3.5}/>', '<rect x="12" y="-3.5"/>'],
    ['<text title="{1}">{2}</text>', '<text title="{1}">{2}</text>'],
    ['<rect x={a}/>', '<rect x={a}/>'],
  ])('%s', (input, output) => expect(rewriteBracedNumbers(input)).toBe(output));
});
