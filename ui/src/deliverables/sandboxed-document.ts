// An HTML or SVG deliverable rebuilt as a self-contained document that loads and runs nothing.

export const deliverablePolicy =
  "default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:; base-uri 'none'; form-action 'none'";

const xlink = 'http://www.w3.org/1999/xlink';

export type DocumentSource = { kind: 'html'; text: string } | { kind: 'svg'; text: string };

export function sandboxedDocument(source: DocumentSource): string {
  const parser = new DOMParser();
  let doc: Document;
  if (source.kind === 'svg') {
    doc = parser.parseFromString('<!doctype html><html><head></head><body></body></html>', 'text/html');
    const image = doc.createElement('img');
    image.setAttribute('src', `data:image/svg+xml;charset=utf-8,${encodeURIComponent(source.text)}`);
    image.setAttribute('alt', 'Deliverable graphic');
    image.setAttribute('style', 'display:block;width:100%;height:auto');
    doc.body.append(image);
  } else {
    doc = parser.parseFromString(source.text, 'text/html');
  }
  for (const element of Array.from(
    doc.querySelectorAll('base, meta[http-equiv], link, script, iframe, frame, object, embed'),
  ))
    element.remove();
  for (const element of Array.from(doc.querySelectorAll('a, area'))) {
    element.removeAttribute('href');
    element.removeAttributeNS(xlink, 'href');
    element.removeAttribute('xlink:href');
    element.removeAttribute('ping');
  }
  const policy = doc.createElement('meta');
  policy.setAttribute('http-equiv', 'Content-Security-Policy');
  policy.setAttribute('content', deliverablePolicy);
  doc.head.prepend(policy);
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

// The extension that decides how a deliverable is shown: from its library path, else its format.
export function deliverableExtension(path: string | undefined, format: string): string {
  if (path) {
    const name = path.split('/').pop() ?? '';
    const dot = name.lastIndexOf('.');
    if (dot > 0) return name.slice(dot + 1).toLowerCase();
  }
  return format.toLowerCase();
}
