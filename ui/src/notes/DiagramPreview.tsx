// Draws a checked Diagram block as a captioned SVG figure, or the reason it cannot be drawn.
import { createElement, useId, useMemo, type ReactNode } from 'react';
import { parseDiagram, type DiagramNode } from './diagram';

// Dialect attribute names that React spells differently from the SVG it writes.
const reactNames: Record<string, string> = {
  className: 'className',
  textAnchor: 'textAnchor',
  dominantBaseline: 'dominantBaseline',
};

function draw(nodes: DiagramNode[], markerPrefix: string, keyPrefix: string): ReactNode[] {
  return nodes.map((node, index) => {
    const key = `${keyPrefix}.${index}`;
    if (node.type === 'text') return node.value;
    const props: Record<string, string> = { key };
    for (const [name, value] of Object.entries(node.attributes)) {
      if (name === 'markerEnd') props.markerEnd = `url(#${markerPrefix}-${value})`;
      else props[reactNames[name] ?? name] = value;
    }
    return createElement(node.name, props, ...draw(node.children, markerPrefix, key));
  });
}

export function DiagramPreview({ source }: { source: string }) {
  const result = useMemo(() => parseDiagram(source), [source]);
  // Each rendered diagram names its own markers, so two diagrams on a page never share them.
  const markerPrefix = `diagram-${useId().replace(/[^A-Za-z0-9_-]/g, '')}`;
  if (!result.ok) {
    return (
      <p className="note-diagram-error" role="alert">
        Diagram unavailable. {result.message}
      </p>
    );
  }
  const { title, description, width, height, children } = result.diagram;
  return (
    <figure className="note-diagram">
      <figcaption>{title}</figcaption>
      {description !== null ? <p className="note-diagram-description">{description}</p> : null}
      <div className="note-diagram-scroll">
        <svg
          role="img"
          aria-label={title}
          viewBox={`0 0 ${width} ${height}`}
          style={{ width: '100%', minWidth: `${0.8 * width}px`, maxWidth: `${width}px` }}
          xmlns="http://www.w3.org/2000/svg"
        >
          <defs>
            {(['arrow', 'arrow-accent'] as const).map((name) => (
              <marker
                key={name}
                id={`${markerPrefix}-${name}`}
                markerWidth="8"
                markerHeight="6"
                refX="7"
                refY="3"
                orient="auto"
              >
                <polygon points="0,0 8,3 0,6" className={name === 'arrow' ? 'arrow-head' : 'arrow-head-accent'} />
              </marker>
            ))}
          </defs>
          {draw(children, markerPrefix, 'd')}
        </svg>
      </div>
    </figure>
  );
}
