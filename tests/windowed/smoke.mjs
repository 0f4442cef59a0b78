// The windowed program end to end under Xvfb: WebKitWebDriver starts the real program, the page
// must render real content, a pane detaches into its own window, and its close request docks it.
// Usage: node smoke.mjs <program> <driver port> <scratch folder>
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';

const [program, driverPort, scratch] = process.argv.slice(2);
const driver = `http://127.0.0.1:${driverPort}`;
const here = new URL('.', import.meta.url).pathname;
let passed = 0;
let failed = 0;

function check(name, ok, detail = '') {
  if (ok) passed += 1;
  else failed += 1;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
  return ok;
}

async function webdriver(method, path, body) {
  const response = await fetch(driver + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, probe, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error.message;
    }
    await sleep(200);
  }
  throw new Error(`${what} (last seen: ${JSON.stringify(last)})`);
}

function xdotool(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
}

function windowNamed(title) {
  return xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n').filter(Boolean)[0] ?? '';
}

// A window's position and size on the screen: { X, Y, WIDTH, HEIGHT }.
function geometry(id) {
  const fields = Object.fromEntries(xdotool('getwindowgeometry', '--shell', id).split('\n').map((line) => line.split('=')));
  return Object.fromEntries(['X', 'Y', 'WIDTH', 'HEIGHT'].map((key) => [key, Number(fields[key] ?? 0)]));
}

// The page's point (x, y) of a window whose web view fills the bottom `inner` pixels of it, on the screen.
function onScreen(frame, point) {
  return [Math.round(frame.X + point.x), Math.round(frame.Y + (frame.HEIGHT - point.inner) + point.y)];
}

// A real mouse drag with the primary button, in a few steps.
async function dragPointer([fromX, fromY], [toX, toY]) {
  xdotool('mousemove', String(fromX), String(fromY));
  await sleep(150);
  xdotool('mousedown', '1');
  for (const [x, y] of [[fromX + 12, fromY + 8], [Math.round((fromX + toX) / 2), Math.round((fromY + toY) / 2)], [toX, toY]]) {
    xdotool('mousemove', String(x), String(y));
    await sleep(120);
  }
  xdotool('mouseup', '1');
}

// Mean and standard deviation (0..1) of a window's pixels on the screen.
function pixels(id, file) {
  const { X: x, Y: y, WIDTH: width, HEIGHT: height } = geometry(id);
  execFileSync('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, file]);
  const [mean, deviation] = execFileSync('convert', [file, '-colorspace', 'gray', '-format', '%[fx:mean] %[fx:standard_deviation]', 'info:'], {
    encoding: 'utf8',
  })
    .trim()
    .split(' ')
    .map(Number);
  const green = Number(execFileSync('convert', [file, '-channel', 'G', '-separate', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }).trim());
  return { mean, deviation, green, width, height };
}

// Whether a tooltip window of the program is on the screen.
function tooltipShown() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].some(([, id]) => {
    try {
      return execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8' }).includes('TOOLTIP') && /Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' }));
    } catch {
      return false;
    }
  });
}

// The page's own layout check (ui/e2e/layout.ts), its TypeScript stripped, to run in the native window.
async function layoutCheck() {
  const ts = (await import(`${here}../../ui/node_modules/typescript/lib/typescript.js`)).default;
  const source = readFileSync(`${here}../../ui/e2e/layout.ts`, 'utf8');
  const options = { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } };
  writeFileSync(`${scratch}/layout.mjs`, ts.transpileModule(source, options).outputText);
  const { pageLayoutProblems, canvasViewHeight } = await import(`${scratch}/layout.mjs`);
  return (run) => run(`return (${pageLayoutProblems})(arguments[0]);`, [canvasViewHeight]);
}

async function invokeFromPage(session, command, args) {
  return webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      fetch('/invoke/' + arguments[0], { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(arguments[1]) })
        .then(async (response) => done(response.status + ' ' + (await response.text())), (error) => done('failed ' + error));`,
    args: [command, args],
  });
}

const startSession = async () =>
  (
    await webdriver('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } },
    })
  ).sessionId;

// What the page keeps of its last library listing: the tag in local storage, and the tag and size of
// the body in the Cache API.
const keptListingScript = `const done = arguments[arguments.length - 1];
  const tag = localStorage.getItem('ampora.kept-reply-tag.library_info');
  caches.open('ampora-kept-replies').then((cache) => cache.match('https://kept-replies.invalid/library_info')).then(
    async (kept) => done(JSON.stringify({ tag, kept: kept ? kept.headers.get('ETag') : null, size: kept ? (await kept.blob()).size : 0 })),
    (error) => done('failed ' + error));`;

let session;
try {
  session = await startSession();
  const run = (script, args = []) => webdriver('POST', `/session/${session}/execute/sync`, { script, args });

  const text = await until('the page shows its workspace', () =>
    run("const root = document.getElementById('root'); return root && root.innerText.trim().length > 20 ? root.innerText : null;"),
  );
  check('the page renders real content', text.length > 20, JSON.stringify(text.slice(0, 60)));
  const styled = await until('the page is styled', () =>
    run("const bar = document.querySelector('.appbar'); return bar && getComputedStyle(bar).display === 'flex' ? 'flex' : null;"), 10).catch((error) => error.message);
  check("the page's stylesheet applies", styled === 'flex', styled);
  check('the page runs in desktop mode', (await run('return window.__AMPORA_DESKTOP__ === true && location.href;')) === 'ampora://localhost/index.html');
  check('a command reaches the back end', (await invokeFromPage(session, 'library_info', {})).startsWith('200 '));

  // A new data folder opens the built-in example, which was never saved: no text may call it saved,
  // from the first paint, through the first load and after the automatic refresh ends.
  const pageWords = "return [document.body.innerText, ...[...document.querySelectorAll('[title], [aria-label]')].map((node) => (node.getAttribute('title') ?? '') + ' ' + (node.getAttribute('aria-label') ?? ''))].join('\\n');";
  const savedWords = /\bSaved \d|saved snapshot/i;
  const calledSaved = [];
  const refreshEnded = await until('the automatic refresh of the example ends', async () => {
    const words = await run(pageWords);
    const said = savedWords.exec(words);
    if (said) calledSaved.push(words.slice(Math.max(0, said.index - 60), said.index + 60));
    return (await run("return document.querySelector('.workspace-build')?.textContent === 'Local workspace' && document.querySelector('.capture-strip') && !document.querySelector('.capture-strip .capture-spinner') ? document.querySelector('.age-badge-text')?.textContent : null;"));
  }, 60).catch((error) => error.message);
  execFileSync('import', ['-window', 'root', `${scratch}/new-install.png`]);
  check('the built-in example is never called saved on a new data folder', refreshEnded === 'Built-in example' && calledSaved.length === 0, `${refreshEnded}; ${calledSaved.slice(0, 2).join(' | ')}`);
  // An unchanged library_info asked with the tag of the last one: WebKit hands the page the 304 of a
  // POST fetch as it came, that status and an empty body.
  const conditional = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const ask = (tag) => fetch('/invoke/library_info', { method: 'POST', cache: 'no-store', body: '{}',
        headers: Object.assign({ 'Content-Type': 'application/json' }, tag ? { 'If-None-Match': tag } : {}) });
      ask(null).then(async (first) => {
        const tag = first.headers.get('ETag');
        await first.text();
        const again = await ask(tag);
        done(JSON.stringify({ tag, status: again.status, text: await again.text(), same: again.headers.get('ETag') === tag }));
      }, (error) => done('failed ' + error));`,
    args: [],
  });
  const unchanged = conditional.startsWith('{') ? JSON.parse(conditional) : {};
  check('an unchanged library_info comes back to the page as a 304 with no body', Boolean(unchanged.tag) && unchanged.status === 304 && unchanged.text === '' && unchanged.same, conditional);
  // The page keeps the listing it was sent, beside its tag, for the next load to offer; WebKit's
  // Cache API and local storage hold them on the ampora scheme.
  const keptListing = await webdriver('POST', `/session/${session}/execute/async`, { script: keptListingScript, args: [] });
  const kept = keptListing.startsWith('{') ? JSON.parse(keptListing) : {};
  check('the page keeps the library listing with its tag for the next load', Boolean(kept.tag) && kept.kept === kept.tag && kept.size > 0, keptListing);
  // A PDF source of the energy project the page opens, opened from the attachment list of a chat
  // that holds it: its text layer comes from the pdf.js worker.
  const workspace = JSON.parse((await invokeFromPage(session, 'energy_workspace', {})).slice(4));
  const project = workspace.projectId;
  const pdfBytes = Array.from(readFileSync(`${here}/../../ui/e2e/fixtures/text-layer.pdf`));
  const pdfId = `disk-item-${crypto.randomUUID()}`;
  const chatId = `disk-item-${crypto.randomUUID()}`;
  const storedPdf = await invokeFromPage(session, 'library_store_records', {
    rows: [
      { item: { id: pdfId, title: 'Flows report', project, body: '', kind: 'source' }, file: { name: 'report.pdf', type: 'application/pdf', bytes: pdfBytes } },
      { item: { id: chatId, title: 'Reading list', project, body: '', kind: 'chat' }, session: { id: chatId, provider: 'claude', instructions: '', template: '', attachments: [pdfId], messages: [] } },
    ],
  });
  check('a PDF source is stored', storedPdf.startsWith('200 '), storedPdf.slice(0, 80));
  await run("localStorage.setItem('ampora.arrangement', 'grid'); location.reload();");
  await until('the chat attaching the PDF offers it', () => run(`const pane = document.querySelector('section.pane-frame[aria-label="Agent"]');
    if (!pane) { document.querySelector('#pane-toggle-chat')?.click(); return null; }
    const named = (selector, text) => [...pane.querySelectorAll(selector)].find((element) => element.textContent === text);
    const attached = named('details li button', 'Flows report');
    if (attached) { attached.click(); return 'chosen'; }
    named('.chat-history button', 'Reading list')?.click();
    return null;`), 20);
  const workerText = await until('the first page gets its text layer', () =>
    run("return document.querySelector('.pdf-page[data-page=\"1\"] .textLayer span')?.textContent || null;"), 30).catch((error) => error.message);
  check('the PDF worker runs', workerText === 'Cross-border flows report', workerText);
  await run("localStorage.removeItem('ampora.arrangement'); location.reload();");
  await until('the page shows its workspace again', () => run("return document.querySelector('.appbar') ? 'back' : null;"));

  // The site context asks the weather service from the page itself: the request leaves the
  // ampora://localhost origin (a CORS-enabled scheme) and its reply must be readable. A loopback
  // server stands in for the service.
  const origins = [];
  const weatherService = createServer((request, response) => {
    origins.push(String(request.headers.origin));
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.setHeader('Content-Type', 'application/json');
    response.end('{"utc_offset_seconds":0}');
  });
  await new Promise((done) => weatherService.listen(0, '127.0.0.1', done));
  const weatherAddress = `http://127.0.0.1:${weatherService.address().port}/v1/archive?latitude=52&longitude=10`;
  const weatherReply = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      fetch(arguments[0], { credentials: 'omit', cache: 'no-store' }).then(async (r) => done(r.status + ' ' + (await r.text())), (error) => done('failed ' + error));`,
    args: [weatherAddress],
  });
  weatherService.close();
  check('the weather request leaves ampora://localhost and its reply is readable', weatherReply === '200 {"utc_offset_seconds":0}' && origins.length === 1,
    `${weatherReply}; Origin ${origins.join(', ')}`);

  // The planning edition (in the page's column form) is served gzip-compressed and inflated by the page
  // with DecompressionStream.
  const planning = readdirSync(`${here}/../../ui/dist/assets`).find((name) => /^repd-edition\.json-[A-Za-z0-9_-]+\.gz$/.test(name));
  const inflated = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      fetch('/assets/' + arguments[0])
        .then((response) => new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).text())
        .then((text) => done(Array.isArray(JSON.parse(text).id) ? 'edition' : 'not an edition'), (error) => done('failed ' + error));`,
    args: [planning ?? 'missing'],
  });
  check('DecompressionStream inflates the gzip planning edition', inflated === 'edition', `${planning}: ${inflated}`);

  const fetched = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      fetch('/invoke/zoom_in').then(async (response) => done(response.status + ' ' + (await response.text())), (error) => done('failed ' + error));`,
    args: [],
  });
  check('a command sent by GET is refused with the shared text', fetched === '405 Commands are sent with POST.', fetched);

  const main = await until('the main window is on screen', () => windowNamed('Ampora'));
  const shot = pixels(main, `${scratch}/main.png`);
  check('the main window is 1140 by 820', shot.width === 1140 && shot.height >= 820, `${shot.width}x${shot.height}`);
  check('the main window shows the dark workspace, not a blank window', shot.mean < 0.35 && shot.deviation > 0.02, JSON.stringify(shot));
  // WebKitGTK's type and sizes differ from Chromium's: the page's layout check runs here too.
  const layoutProblems = await layoutCheck();
  const problems = await layoutProblems(run);
  check('the layout check finds nothing in the main window', problems.length === 0, problems.join('; '));
  // The Map Grid's controls above the board: its views, region and day on one row, its colour and
  // layers on the next, leaving the board its height.
  const controlRows = await run(`const controls = document.querySelector('.map-grid-controls');
    const tops = [...(controls?.querySelectorAll('button, select') ?? [])]
      .map((control) => control.getBoundingClientRect())
      .filter((box) => box.height > 2)
      .map((box) => box.top)
      .sort((a, b) => a - b);
    return tops.filter((top, index) => index === 0 || top - tops[index - 1] > 12).length;`);
  check('the Map Grid controls take two rows in the main window', controlRows > 0 && controlRows <= 2, `${controlRows} rows`);

  // The app bar's menus in the real window. The pointer rests on Layouts until its tooltip shows, a
  // click opens the menu, and the pointer moving on over the button must not bring the tooltip back
  // over the menu.
  const layoutsButton = await run(`const box = document.querySelector('button[aria-label="Arrange workspace panels"]').getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, inner: window.innerHeight };`);
  const [layoutsX, layoutsY] = onScreen(geometry(main), layoutsButton);
  xdotool('mousemove', String(layoutsX - 40), String(layoutsY));
  await sleep(200);
  // The page learns of the tooltip from a move over the button, the window from a move after that.
  for (const step of [0, 1, 2, 3]) {
    xdotool('mousemove', String(layoutsX + step), String(layoutsY));
    await sleep(400);
  }
  const tipped = await until('the Layouts tooltip shows', () => tooltipShown(), 5).catch(() => false);
  check('resting on Layouts shows its tooltip', tipped === true);
  xdotool('click', '1');
  const menuOpen = await until('the Layouts menu opens', () => run("return document.querySelector('[role=\"menu\"]') !== null;"), 5).catch(() => false);
  for (const step of [1, 2, 3]) {
    xdotool('mousemove', String(layoutsX + step), String(layoutsY + 1));
    await sleep(400);
  }
  await sleep(1000);
  check('the tooltip closes when the Layouts menu opens', menuOpen === true && !tooltipShown());
  const detach = await run("return [...document.querySelectorAll('[role=\"menu\"] [role=\"menuitem\"]')].filter((item) => item.textContent.startsWith('Detach ')).length;");
  check('the desktop window offers to detach a pane', detach > 0, `${detach} Detach items`);
  const keys = (...values) =>
    webdriver('POST', `/session/${session}/actions`, {
      actions: [{ type: 'key', id: 'keyboard', actions: [...values.map((value) => ({ type: 'keyDown', value })), ...values.reverse().map((value) => ({ type: 'keyUp', value }))] }],
    });
  await keys('\uE00C');
  await until('the Layouts menu closes', () => run("return document.querySelector('[role=\"menu\"]') === null;"), 5).catch(() => {});

  // Each menu closes when the focus leaves it for the search field (Control-K).
  const elementId = async (selector) => Object.values(await webdriver('POST', `/session/${session}/element`, { using: 'css selector', value: selector }))[0];
  for (const [name, selector, popup] of [
    ['Layouts', 'button[aria-label="Arrange workspace panels"]', '[role="menu"]'],
    ['the project menu', 'header.appbar button[title="Morvane project"]', '[role="menu"]'],
    ['"+"', 'button[aria-label="Add to Morvane"]', '[role="menu"]'],
    ["the Agent's model menu", '.chat-composer-bar button[aria-haspopup="menu"]', '[role="menu"][aria-label="Model and approval mode"]'],
  ]) {
    const opened = await webdriver('POST', `/session/${session}/element/${await elementId(selector)}/click`, {})
      .then(() => until(`${name} opens`, () => run('return document.querySelector(arguments[0]) !== null;', [popup]), 5))
      .catch((error) => error.message);
    await keys('\uE009', 'k');
    const closed = await until(`${name} closes`, () => run("return document.querySelector(arguments[0]) === null && document.activeElement === document.querySelector('.bar-search input');", [popup]), 5).catch(() => false);
    check(`${name} closes when Control-K moves the focus to the search`, opened === true && closed === true, String(opened));
    await run('document.activeElement?.blur();');
  }

  // Watch events arriving in the page, whatever handler the page installs itself.
  await run(`window.__seen = [];
    let handler = window.__amporaReceive;
    Object.defineProperty(window, '__amporaReceive', {
      configurable: true,
      get() { return (message) => { window.__seen.push(typeof message === 'string' ? JSON.parse(message) : message); if (handler) handler(message); }; },
      set(value) { handler = value; },
    });`);

  const opened = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const popup = window.open('/panel.html?chat', 'quillon-chat');
      if (!popup) { done('refused'); return; }
      const start = Date.now();
      const wait = () => {
        try {
          if (popup.location.pathname === '/panel.html' && popup.document.body) {
            popup.document.body.style.margin = '0';
            popup.document.body.innerHTML = '<div style="background:#1c9a4a;color:#fff;height:100vh">Agent pane</div>';
            done('opened');
            return;
          }
        } catch (error) {}
        if (Date.now() - start > 5000) done('did not open'); else setTimeout(wait, 25);
      };
      wait();`,
    args: [],
  });
  check('window.open makes the hidden pane window', opened === 'opened' && !windowNamed('Agent'), opened);
  const second = await run("return window.open('/panel.html?chat', 'other') === null;");
  check('a second window for the same pane is refused', second === true);

  const arranged = await invokeFromPage(session, 'arrange_panels', {
    tiles: [
      { pane: 'canvas', x: 0, y: 0, width: 500, height: 700 },
      { pane: 'chat', x: 500, y: 0, width: 500, height: 700 },
    ],
    viewport: [1000, 700],
  });
  check('arrange_panels breaks the workspace', arranged === '200 null', arranged);
  const pane = await until('the pane window is shown', () => windowNamed('Agent'), 10);
  const tiled = await until('the main window holds the canvas', () => windowNamed('Data Canvas'), 10);
  await sleep(500);
  const paneShot = pixels(pane, `${scratch}/pane.png`);
  pixels(tiled, `${scratch}/tiled-main.png`);
  execFileSync('import', ['-window', 'root', `${scratch}/broken-workspace.png`]);
  check('the pane window shows the moved content', paneShot.green > 0.4 && paneShot.width > 400, JSON.stringify(paneShot));

  execFileSync('python3', [`${here}/close_window.py`, pane]);
  const docked = await until('the page is told to dock the pane', () =>
    run("return (window.__seen || []).find((m) => m.type === 'event' && m.event === 'dock-popup') || null;"), 10);
  check('closing the pane window sends dock-popup with its label', docked.payload === 'pane-chat', JSON.stringify(docked));
  // The page answers the event by docking the window (dismiss_floating).
  await until('the page docks the pane window', () => !windowNamed('Agent'), 10);
  check('the page docks the pane window', true);

  const combined = await invokeFromPage(session, 'combine_panels', {});
  check('combine_panels answers null', combined === '200 null', combined);
  const back = await until('the main window has its title back', () => windowNamed('Ampora'), 10);
  check('combining gives the main window its frame back', pixels(back, `${scratch}/combined.png`).width === 1140);

  // The page's own Break and Combine buttons.
  const breakLabel = await run("const b = document.querySelector('button.pane-break'); return b && !b.disabled ? b.getAttribute('aria-label') : null;");
  check('the footer offers Break', breakLabel === 'Break visible panels into windows', String(breakLabel));
  const breakTip = await run("return document.querySelector('button.pane-break')?.getAttribute('title') ?? null;");
  check('Break says what it does as its tooltip', breakTip === breakLabel, String(breakTip));
  await run("document.querySelector('button.pane-break').click();");
  const paneWindow = await until('Break opens the Agent pane window', () => windowNamed('Agent'), 15).catch(async (error) => {
    const shown = await run("return document.querySelector('.workspace-error-text')?.textContent ?? 'no error shown';");
    throw new Error(`${error.message}; the page says: ${shown}`);
  });
  await until('the main window keeps the canvas', () => windowNamed('Data Canvas'), 10);
  await sleep(800);
  const moved = pixels(paneWindow, `${scratch}/page-break-pane.png`);
  execFileSync('import', ['-window', 'root', `${scratch}/page-break.png`]);
  check('the Agent pane renders inside its own window', moved.deviation > 0.02 && moved.mean < 0.5, JSON.stringify(moved));
  check('the Agent pane left the main window', (await run("return document.getElementById('panel-content-chat') === null;")) === true);
  check('the footer now offers Combine', (await run("return document.querySelector('button.pane-break').textContent;")) === 'Combine');

  execFileSync('python3', [`${here}/close_window.py`, paneWindow]);
  await until('closing the pane window docks it', () => !windowNamed('Agent'), 10);
  // While tiled, a closed pane window hides its pane: its toggle is no longer pressed.
  check('closing a tiled pane window hides its pane',
    (await run("return document.getElementById('pane-toggle-chat').getAttribute('aria-pressed');")) === 'false');
  // The footer's button is disabled while the page finishes docking; a click then does nothing, so
  // press Combine until the page is combined (the button offers Break) and the title is back.
  await until('Combine gives the main window back', async () => {
    const state = await run(`const button = document.querySelector('button.pane-break');
      if (button.textContent === 'Combine' && !button.disabled) button.click();
      return button.textContent === 'Break';`);
    return state && windowNamed('Ampora') !== '';
  }, 10);
  check('Combine gives the main window its title back', true);

  // A pane header dragged out of the main window and released outside every window opens the pane
  // in a window of its own there. The header's place is read in the same step that finds the pane
  // shown, on the combined page.
  const header = await until('the Agent pane is shown again', () => run(`const toggle = document.getElementById('pane-toggle-chat');
    if (toggle.getAttribute('aria-pressed') === 'false' && !toggle.disabled) toggle.click();
    const found = document.querySelector('#panel-content-chat .pane-header');
    if (!found || document.querySelector('button.pane-break').textContent !== 'Break') return null;
    const box = found.getBoundingClientRect();
    return { x: box.left + 40, y: box.top + box.height / 2, inner: window.innerHeight };`), 10);
  const frame = geometry(back);
  const grab = onScreen(frame, header);
  const releaseX = frame.X + frame.WIDTH + 60 < 1600 ? frame.X + frame.WIDTH + 60 : Math.max(frame.X - 60, 5);
  await dragPointer(grab, [releaseX, grab[1] + 40]);
  const dragged = await until('the dropped pane opens in its own window', () => windowNamed('Agent'), 15).catch(async (error) => {
    const shown = await run("return document.querySelector('.workspace-error-text')?.textContent ?? 'no error shown';");
    throw new Error(`${error.message}; the page says: ${shown}`);
  });
  // The main page lets go of the pane's content once the new window has it, a moment after it opens.
  const left = await until('the Agent pane leaves the main window', () => run("return document.getElementById('panel-content-chat') === null;"), 10).catch(() => false);
  check('a pane dropped outside every window opens in its own window', left === true);

  // Dragged from its window onto the left edge of the Data Canvas, it docks and moves there.
  await sleep(500);
  const paneHeader = await run(`const popup = window.open('', 'quillon-chat');
    const box = popup.document.querySelector('.pane-header').getBoundingClientRect();
    return { x: box.left + 40, y: box.top + box.height / 2, inner: popup.innerHeight };`);
  const canvas = await run(`const box = document.querySelector('#panel-content-canvas .pane-frame').getBoundingClientRect();
    return { x: box.left + 12, y: box.top + box.height / 2, inner: window.innerHeight };`);
  await dragPointer(onScreen(geometry(dragged), paneHeader), onScreen(frame, canvas));
  await until('the pane window docks', () => !windowNamed('Agent'), 10);
  const placed = await until('the Agent pane is back beside the canvas', () =>
    run(`const agent = document.querySelector('#panel-content-chat .pane-frame')?.getBoundingClientRect();
      const canvas = document.querySelector('#panel-content-canvas .pane-frame').getBoundingClientRect();
      return agent && agent.right <= canvas.left + 1 ? 'left' : null;`), 10);
  check('a pane dragged from its window onto the main window docks beside its target', placed === 'left');

  // A chart in the Visualization pane runs with D3 in its doubly sandboxed frame, and its command
  // post never runs the command (zoom_in would shrink the page's CSS viewport).
  const chartWidth = await run('return window.innerWidth;');
  await until('the Visualization pane is shown', () => run(`const toggle = document.getElementById('pane-toggle-visualization');
    if (toggle.getAttribute('aria-pressed') === 'false') toggle.click();
    return document.querySelector('#panel-content-visualization .visualization-pane') !== null;`), 10);
  const chartCode = `d3.select(root).append('p').text('chart ran');
const out = document.createElement('p');
out.id = 'results';
root.append(out);
await fetch('ampora://localhost/invoke/zoom_in', { method: 'POST', body: '{}' }).then((r) => { out.textContent = 'answered ' + r.status; }, () => { out.textContent = 'blocked'; });`;
  await run(`const pane = document.querySelector('#panel-content-visualization');
    [...pane.querySelectorAll('button')].find((b) => b.textContent === 'Edit code').click();`);
  await until('the chart editor opens', () => run(`const area = document.querySelector('#panel-content-visualization textarea');
    if (!area) return null;
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, arguments[0]);
    area.dispatchEvent(new Event('input', { bubbles: true }));
    return area.value === arguments[0];`, [chartCode]), 10);
  await run(`[...document.querySelectorAll('#panel-content-visualization button')].find((b) => b.textContent === 'Run').click();`);
  const element = (found) => ({ id: found });
  const enter = async (selector) => {
    const found = await until(`the frame ${selector}`, () => webdriver('POST', `/session/${session}/element`, { using: 'css selector', value: selector }), 15);
    await webdriver('POST', `/session/${session}/frame`, element(found));
  };
  await enter('iframe[title="Visualization preview"]');
  await enter('iframe[title="Interactive chart"]');
  const chartResult = await until('the chart reports its command post', () =>
    run("const out = document.getElementById('results'); const issue = document.getElementById('issue'); return (out && out.textContent) || (issue && issue.textContent) || null;"), 15)
    .catch((error) => error.message);
  const drew = await run("return document.getElementById('chart').innerText;").catch((error) => error.message);
  await webdriver('POST', `/session/${session}/frame`, { id: null });
  check('a chart runs with D3 in its sandbox', String(drew).includes('chart ran'), String(drew));
  await sleep(300);
  check("a chart's command post is refused", chartResult === 'blocked' && (await run('return window.innerWidth;')) === chartWidth, String(chartResult));

  // A sandboxed frame's request carries Origin "null": refused before the command runs. zoom_in
  // would shrink the page's CSS viewport, so an unchanged innerWidth shows it never ran.
  const before = await run('return window.innerWidth;');
  const framed = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const frame = document.createElement('iframe');
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = "<script>fetch('/invoke/zoom_in', { method: 'POST', body: '{}' }).then((r) => parent.postMessage('answered ' + r.status, '*'), () => parent.postMessage('blocked', '*'));<\/script>";
      window.addEventListener('message', (event) => done(String(event.data)), { once: true });
      document.body.appendChild(frame);
      setTimeout(() => done('no answer'), 5000);`,
    args: [],
  });
  await sleep(500);
  check('a sandboxed frame cannot run commands', (await run('return window.innerWidth;')) === before, `${framed}; innerWidth ${before}`);
  check('the page itself can (zoom_in shrinks its viewport)', (await invokeFromPage(session, 'zoom_in', {})) === '200 null' &&
    (await until('the zoom applies', async () => ((await run('return window.innerWidth;')) < before ? 'zoomed' : null), 5)) === 'zoomed');

  // The window keeps the page's storage in the data folder: after the program is quit and started
  // again, the page finds the listing it kept, and the back end answers its tag with a 304 (the
  // library did not change in between).
  const keptNow = async () => {
    const said = await webdriver('POST', `/session/${session}/execute/async`, { script: keptListingScript, args: [] });
    return said.startsWith('{') ? JSON.parse(said) : { said };
  };
  const currentTag = async () => {
    const said = await webdriver('POST', `/session/${session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        fetch('/invoke/library_info', { method: 'POST', cache: 'no-store', body: '{}', headers: { 'Content-Type': 'application/json' } })
          .then(async (reply) => { await reply.text(); done(reply.headers.get('ETag')); }, (error) => done('failed ' + error));`,
      args: [],
    });
    return said;
  };
  await run('location.reload();');
  const beforeQuit = await until('the reloaded page keeps the newest listing', async () => {
    const kept = await keptNow();
    return kept.tag && kept.kept === kept.tag && kept.tag === (await currentTag()) ? kept : null;
  }, 30).catch((error) => ({ said: error.message }));
  // The driver may refuse to close a session whose first window it has lost track of (the pane
  // windows above); the program is then asked to quit as a desktop session would, with SIGTERM.
  await webdriver('DELETE', `/session/${session}`).catch(() => {});
  session = undefined;
  const running = () => {
    try {
      execFileSync('pgrep', ['-f', `^${program}`]);
      return true;
    } catch {
      return false;
    }
  };
  const quit = await until('the program has quit', () => (running() ? null : 'quit'), 10).catch(() => null);
  if (!quit) {
    execFileSync('pkill', ['-TERM', '-f', `^${program}`]);
    await until('the program has quit after SIGTERM', () => (running() ? null : 'quit'), 20);
  }
  session = await startSession();
  await until('the started-again page shows its workspace', () => run("return document.querySelector('.appbar') ? 'back' : null;"));
  const afterStart = await keptNow();
  const askedAgain = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      fetch('/invoke/library_info', { method: 'POST', cache: 'no-store', body: '{}', headers: { 'Content-Type': 'application/json', 'If-None-Match': arguments[0] } })
        .then((reply) => done(String(reply.status)), (error) => done('failed ' + error));`,
    args: [String(beforeQuit.tag)],
  });
  check('the page finds its kept listing after the program is started again, and its tag is answered 304',
    Boolean(beforeQuit.tag) && afterStart.tag === beforeQuit.tag && afterStart.kept === beforeQuit.tag && afterStart.size === beforeQuit.size && askedAgain === '304',
    `before ${JSON.stringify(beforeQuit)}; after ${JSON.stringify(afterStart)}; asked again ${askedAgain}`);
} catch (error) {
  check('the windowed program runs', false, error.message);
} finally {
  if (session) await webdriver('DELETE', `/session/${session}`).catch(() => {});
}
console.log(`suite windowed: ${passed} passed, ${failed} failed, 0 skipped`);
process.exit(failed ? 1 : 0);
