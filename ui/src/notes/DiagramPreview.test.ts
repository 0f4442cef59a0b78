// @vitest-environment jsdom
import { createElement, Fragment } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { DiagramPreview } from './DiagramPreview';

const source =
  '<Diagram width="200" height="100" title="Flows"><line x1="0" y1="0" x2="10" y2="10" markerEnd="arrow-accent"/></Diagram>';

function render(...sources: string[]): Document {
  const markup = renderToStaticMarkup(
    createElement(
      Fragment,
      null,
      ...sources.map((text, index) => createElement(DiagramPreview, { key: index, source: text })),
    ),
  );
  return new DOMParser().parseFromString(`<body>${markup}</body>`, 'text/html');
}

describe('DiagramPreview', () => {
  it('gives every rendered diagram its own markers and points its lines at them', () => {
    const doc = render(source, source);
    const markers = Array.from(doc.querySelectorAll('marker')).map((marker) => marker.id);
    expect(markers).toHaveLength(4);
    expect(new Set(markers).size).toBe(4);
    const lines = Array.from(doc.querySelectorAll('line')).map((line) => line.getAttribute('marker-end'));
    expect(lines).toEqual([`url(#${markers[1]})`, `url(#${markers[3]})`]);
  });

  it('draws the figure the dialect describes', () => {
    const doc = render(source.replace('title="Flows"', 'title="Flows" description="January"'));
    const svg = doc.querySelector('svg');
    expect([svg?.getAttribute('role'), svg?.getAttribute('aria-label'), svg?.getAttribute('viewBox')]).toEqual([
      'img',
      'Flows',
      '0 0 200 100',
    ]);
    expect(svg?.getAttribute('style')).toBe('width:100%;min-width:160px;max-width:200px');
    expect(doc.querySelector('figcaption')?.textContent).toBe('Flows');
    expect(doc.querySelector('.note-diagram-description')?.textContent).toBe('January');
    const marker = doc.querySelector('marker');
    expect(['markerWidth', 'markerHeight', 'refX', 'refY', 'orient'].map((name) => marker?.getAttribute(name))).toEqual(
      ['8', '6', '7', '3', 'auto'],
    );
    expect(marker?.querySelector('polygon')?.getAttribute('points')).toBe('0,0 8,3 0,6');
  });

  it('shows the reason in place of a refused diagram', () => {
    expect(render('<Diagram width="10" height="10"><rect style="x"/></Diagram>').body.textContent).toBe(
      'Diagram unavailable. Unsupported diagram attribute: style',
    );
  });
});
