// Layout checks on the real page: where Chromium placed things, read back from the layout.
import type { Locator, Page } from 'playwright-core';

export type Box = { x: number; y: number; width: number; height: number };

// The element's box lies inside the window (one pixel of rounding allowed).
export async function outsideWindow(page: Page, element: Locator): Promise<string | null> {
  const box = await element.boundingBox();
  const size = page.viewportSize()!;
  if (!box) return 'not laid out';
  const inside = box.x >= -1 && box.y >= -1 && box.x + box.width <= size.width + 1 && box.y + box.height <= size.height + 1;
  return inside ? null : `at ${Math.round(box.x)},${Math.round(box.y)} ${Math.round(box.width)}x${Math.round(box.height)} in ${size.width}x${size.height}`;
}

// One problem per control, header or field that breaks the page's layout rules, read in the page:
// - a control outside the window, or cut by an ancestor that clips without scrolling (a pane);
// - two text boxes of one table header row that overlap;
// - a button, field or select that keeps the browser's default look.
export function layoutProblems(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const problems: string[] = [];
    const width = window.innerWidth;
    const height = window.innerHeight;
    const name = (element: Element) => {
      const label = element.getAttribute('aria-label') || element.getAttribute('title') || element.getAttribute('placeholder') || (element.textContent ?? '').trim().replace(/\s+/g, ' ');
      const classes = typeof element.className === 'string' && element.className ? `.${element.className.trim().split(/\s+/).join('.')}` : '';
      return `${element.tagName.toLowerCase()}${classes} "${label.slice(0, 40)}"`;
    };
    // Shown: laid out, visible, bigger than the one-pixel boxes of visually hidden text, and not
    // inside a third-party grid that draws its own chrome.
    const shown = (element: Element) => {
      const box = element.getBoundingClientRect();
      if (box.width <= 2 || box.height <= 2) return false;
      const style = getComputedStyle(element);
      if (style.visibility !== 'visible' || Number(style.opacity) === 0) return false;
      return !element.closest('.sheet-mount, [aria-hidden="true"], .visually-hidden');
    };
    const controls = [...document.querySelectorAll('button, input, select, textarea, a[href], [role="tab"], [role="menuitem"], [role="menuitemradio"]')].filter(
      (element) => !(element instanceof HTMLInputElement && element.type === 'hidden') && shown(element),
    );
    // A control inside scrolling boxes can be scrolled to: the outermost of them is checked in its place.
    const scrolls = (element: Element) => {
      const style = getComputedStyle(element);
      return /auto|scroll/.test(style.overflowX + style.overflowY);
    };
    const targets = new Set<Element>();
    for (const control of controls) {
      let target: Element = control;
      for (let parent = control.parentElement; parent && parent !== document.body; parent = parent.parentElement) if (scrolls(parent)) target = parent;
      targets.add(target);
    }
    for (const target of targets) {
      const box = target.getBoundingClientRect();
      if (box.left < -1 || box.top < -1 || box.right > width + 1 || box.bottom > height + 1) {
        problems.push(`${name(target)} lies outside the ${width}x${height} window`);
        continue;
      }
      // Clipping ancestors up to the first one that scrolls.
      for (let parent = target.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
        if (scrolls(parent)) break;
        const style = getComputedStyle(parent);
        const clipsX = /hidden|clip/.test(style.overflowX);
        const clipsY = /hidden|clip/.test(style.overflowY);
        if (!clipsX && !clipsY) continue;
        const frame = parent.getBoundingClientRect();
        const cutX = clipsX && (box.left < frame.left - 1 || box.right > frame.right + 1);
        const cutY = clipsY && (box.top < frame.top - 1 || box.bottom > frame.bottom + 1);
        if (cutX || cutY) {
          problems.push(`${name(target)} is cut off by ${name(parent)}`);
          break;
        }
      }
    }
    // Table headers: the text of each cell, limited to the cell when the cell clips its text.
    const headerRows = new Set<Element>();
    for (const cell of document.querySelectorAll('th, [role="columnheader"]')) if (cell.parentElement && shown(cell.parentElement)) headerRows.add(cell.parentElement);
    for (const row of headerRows) {
      const boxes = [...row.querySelectorAll(':scope > th, :scope > [role="columnheader"]')]
        .filter((cell) => (cell.textContent ?? '').trim() && shown(cell))
        .map((cell) => {
          const range = document.createRange();
          range.selectNodeContents(cell);
          const text = range.getBoundingClientRect();
          const frame = cell.getBoundingClientRect();
          const clips = getComputedStyle(cell).overflowX !== 'visible';
          return { cell, left: clips ? Math.max(text.left, frame.left) : text.left, right: clips ? Math.min(text.right, frame.right) : text.right, top: text.top, bottom: text.bottom };
        });
      for (let a = 0; a < boxes.length; a++) {
        for (let b = a + 1; b < boxes.length; b++) {
          const [one, two] = [boxes[a], boxes[b]];
          if (one.left < two.right - 1 && two.left < one.right - 1 && one.top < two.bottom - 1 && two.top < one.bottom - 1) {
            problems.push(`header texts ${name(one.cell)} and ${name(two.cell)} overlap`);
          }
        }
      }
    }
    // The browser's own look: its inset and outset borders, its button face and its white fields.
    const defaultColours = new Set(['rgb(239, 239, 239)', 'rgb(240, 240, 240)', 'rgb(255, 255, 255)', 'rgb(107, 107, 107)', 'rgb(59, 59, 59)']);
    for (const control of controls) {
      if (!(control instanceof HTMLButtonElement || control instanceof HTMLSelectElement || control instanceof HTMLTextAreaElement || control instanceof HTMLInputElement)) continue;
      if (control instanceof HTMLInputElement && ['checkbox', 'radio', 'range', 'color', 'file'].includes(control.type)) continue;
      const style = getComputedStyle(control);
      if (/inset|outset/.test(style.borderTopStyle) || defaultColours.has(style.backgroundColor)) {
        problems.push(`${name(control)} keeps the browser's default look (${style.borderTopStyle} border, ${style.backgroundColor})`);
      }
    }
    return problems;
  });
}
