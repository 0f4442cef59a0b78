// The Mermaid renderer, loaded with the first Mermaid block and set up once: strict security, no
// HTML labels, the note's dark colours on a transparent background.
type Mermaid = (typeof import('mermaid'))['default'];

let loading: Promise<Mermaid> | null = null;
let renders = 0;

export const mermaidLimit = 32_000;

function load(): Promise<Mermaid> {
  loading ??= import('mermaid').then(({ default: mermaid }) => {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      htmlLabels: false,
      flowchart: { htmlLabels: false },
      theme: 'base',
      fontFamily: 'system-ui',
      themeVariables: {
        darkMode: true,
        background: '#15181b',
        mainBkg: '#15181b',
        primaryColor: '#15181b',
        primaryTextColor: '#e3e6e8',
        textColor: '#e3e6e8',
        lineColor: '#e3e6e8',
        primaryBorderColor: '#e6b874',
        secondaryColor: '#e6b874',
        fontFamily: 'system-ui',
      },
    });
    return mermaid;
  });
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

// Mermaid's <svg> already carries a style attribute; a second one would make the image invalid, so
// the background goes into that one.
export function withTransparentBackground(svg: string): string {
  const document = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const root = document.documentElement;
  if (root.nodeName !== 'svg' || document.getElementsByTagName('parsererror').length > 0)
    throw new Error('The diagram renderer returned no drawing.');
  (root as unknown as SVGSVGElement).style.backgroundColor = 'transparent';
  return new XMLSerializer().serializeToString(document);
}

// Renders Mermaid source to the SVG as a data URL, so nothing inside the SVG can run or navigate.
export async function renderMermaid(source: string): Promise<string> {
  const mermaid = await load();
  renders += 1;
  const { svg } = await mermaid.render(`ampora-mermaid-${renders}`, source);
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(withTransparentBackground(svg))}`;
}
