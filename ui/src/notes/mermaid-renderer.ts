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

// Renders Mermaid source to the SVG as a data URL, so nothing inside the SVG can run or navigate.
export async function renderMermaid(source: string): Promise<string> {
  const mermaid = await load();
  renders += 1;
  const { svg } = await mermaid.render(`ampora-mermaid-${renders}`, source);
  const transparent = svg.replace(/^<svg\b/, '<svg style="background-color: transparent"');
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(transparent)}`;
}
