// The documents a chart runs in: an outer frame that re-creates the inner document on resize, and
// the inner document holding D3, the chart code and the bootstrap that refuses an unisolated run.

export const chartPolicyDirectives = (nonce: string) => [
  "default-src 'none'",
  `script-src 'nonce-${nonce}'`,
  "style-src 'unsafe-inline'",
  'img-src data:',
  'font-src data:',
  "connect-src 'none'",
  "frame-src 'none'",
  "worker-src 'none'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
];

const baseStyle =
  'html,body{height:100%;margin:0;color-scheme:dark;background:#141618;color:#dadcdf;font:13px system-ui,sans-serif}';
const chartStyle =
  '#chart{box-sizing:border-box;min-height:100%;overflow:auto}#chart>svg[viewBox]{max-width:100%;height:auto}';
const issueStyle =
  '#issue{padding:10px;color:#ffb5a7;white-space:pre-wrap;overflow-wrap:anywhere}#issue:empty{display:none}';

export const isolationRefusal = 'The chart requires an isolated preview.';

// 16 random bytes as 32 lower-case hexadecimal digits.
export function newNonce(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A text embedded in a script: JSON, with "<" escaped so no "</script" or "<!--" can end it.
export function scriptText(value: unknown): string {
  return JSON.stringify(value).replace(/</g, '\\u003c');
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
}

function head(nonce: string, style: string): string {
  const policy = escapeAttribute(chartPolicyDirectives(nonce).join('; '));
  return `<!doctype html><html><head><meta charset="utf-8"><meta name="referrer" content="no-referrer"><meta http-equiv="Content-Security-Policy" content="${policy}"><style>${style}</style></head>`;
}

// The bootstrap: errors go to the alert element; it runs the chart only inside a nested frame of a
// page where the desktop bridge is not visible.
function bootstrap(nonce: string, code: string, hourlyJson: string | null): string {
  return `(() => {
  const issue = document.getElementById('issue');
  const report = (error) => {
    const message = error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
    issue.textContent = 'Could not render chart. ' + message.slice(0, 1000);
  };
  window.addEventListener('error', (event) => {
    event.preventDefault();
    report(event.error ?? event.message);
  });
  window.addEventListener('unhandledrejection', (event) => {
    event.preventDefault();
    report(event.reason);
  });
  if ('__AMPORA_DESKTOP__' in window || '__amporaReceive' in window || window.top === window) {
    issue.textContent = ${scriptText(isolationRefusal)};
    return;
  }
  const freeze = (value) => {
    if (value && typeof value === 'object') {
      for (const key of Object.keys(value)) freeze(value[key]);
      Object.freeze(value);
    }
    return value;
  };
  const hourlyText = ${scriptText(hourlyJson)};
  window.__amporaChartArguments = [window.d3, document.getElementById('chart'), document.documentElement.clientWidth, document.documentElement.clientHeight, hourlyText === null ? null : freeze(JSON.parse(hourlyText))];
  const script = document.createElement('script');
  script.nonce = ${scriptText(nonce)};
  script.textContent = '(async function (d3, root, width, height, hourly) {"use strict";\\n' + ${scriptText(code)} + '\\n}).apply(undefined, window.__amporaChartArguments);';
  document.body.append(script);
})();`;
}

export function innerDocument(nonce: string, d3Source: string, code: string, hourlyJson: string | null): string {
  const d3 = d3Source.replace(/<\/(script)/gi, '<\\/$1');
  return `${head(nonce, baseStyle + chartStyle + issueStyle)}<body><div id="issue" role="alert"></div><div id="chart"></div><script nonce="${nonce}">${d3}</script><script nonce="${nonce}">${bootstrap(nonce, code, hourlyJson)}</script></body></html>`;
}

export function outerDocument(nonce: string, inner: string): string {
  const frameStyle = 'iframe{display:block;width:100%;height:100%;border:0}';
  const resize = `(() => {
  const frame = document.querySelector('iframe');
  const inner = ${scriptText(inner)};
  let size = frame.clientWidth + 'x' + frame.clientHeight;
  let timer = 0;
  frame.srcdoc = inner;
  new ResizeObserver(() => {
    const width = frame.clientWidth;
    const height = frame.clientHeight;
    const next = width + 'x' + height;
    clearTimeout(timer);
    if (!width || !height || next === size) return;
    timer = setTimeout(() => {
      size = next;
      frame.srcdoc = inner;
    }, 120);
  }).observe(frame);
})();`;
  return `${head(nonce, baseStyle + frameStyle)}<body><iframe title="Interactive chart" sandbox="allow-scripts" referrerpolicy="no-referrer"></iframe><script nonce="${nonce}">${resize}</script></body></html>`;
}
