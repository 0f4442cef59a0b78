// Layout checks on the real page: where Chromium placed things, read back from the layout.
import type { Locator, Page } from 'playwright-core';

export type Box = { x: number; y: number; width: number; height: number };

// The height the board or map of the Data Canvas keeps at the least, not counting its controls.
export const canvasViewHeight = 300;

// The element's box lies inside the window (one pixel of rounding allowed).
export async function outsideWindow(page: Page, element: Locator): Promise<string | null> {
  const box = await element.boundingBox();
  const size = page.viewportSize()!;
  if (!box) return 'not laid out';
  const inside =
    box.x >= -1 && box.y >= -1 && box.x + box.width <= size.width + 1 && box.y + box.height <= size.height + 1;
  return inside
    ? null
    : `at ${Math.round(box.x)},${Math.round(box.y)} ${Math.round(box.width)}x${Math.round(box.height)} in ${size.width}x${size.height}`;
}

// One problem per control, header or field that breaks the page's layout rules, read in the page:
// - a control outside the window, or cut by an ancestor that clips without scrolling (a pane);
// - two text boxes of one table header row that overlap;
// - a button, field or select that keeps the browser's default look;
// - a document that scrolls, a box that scrolls sideways without holding a table or grid;
// - two controls that overlap (marks drawn inside a board or map aside);
// - the text of a button, tab or heading cut by its box or by what shows of it, other text cut short
//   where no tooltip holds it;
// - a popup running past what shows of its pane, a table header cut;
// - the Data Canvas's board or map squeezed below `canvasViewHeight`, its controls aside;
// - a tooltip left over the menu its control has opened.
export function layoutProblems(page: Page): Promise<string[]> {
  return page.evaluate(pageLayoutProblems, canvasViewHeight);
}

// The same check run inside the page itself: the windowed suite hands its text to the native window.
export function pageLayoutProblems(canvasViewHeight: number): string[] {
  const problems: string[] = [];
  const width = window.innerWidth;
  const height = window.innerHeight;
  const name = (element: Element) => {
    const label =
      element.getAttribute('aria-label') ||
      element.getAttribute('title') ||
      element.getAttribute('placeholder') ||
      (element.textContent ?? '').trim().replace(/\s+/g, ' ');
    const classes =
      typeof element.className === 'string' && element.className
        ? `.${element.className.trim().split(/\s+/).join('.')}`
        : '';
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
  const controls = [
    ...document.querySelectorAll(
      'button, input, select, textarea, a[href], [role="tab"], [role="menuitem"], [role="menuitemradio"]',
    ),
  ].filter((element) => !(element instanceof HTMLInputElement && element.type === 'hidden') && shown(element));
  // A control inside scrolling boxes can be scrolled to: the outermost of them is checked in its place.
  const scrolls = (element: Element) => {
    const style = getComputedStyle(element);
    return /auto|scroll/.test(style.overflowX + style.overflowY);
  };
  const targets = new Set<Element>();
  for (const control of controls) {
    let target: Element = control;
    for (let parent = control.parentElement; parent && parent !== document.body; parent = parent.parentElement)
      if (scrolls(parent)) target = parent;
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
  for (const cell of document.querySelectorAll('th, [role="columnheader"]'))
    if (cell.parentElement && shown(cell.parentElement)) headerRows.add(cell.parentElement);
  for (const row of headerRows) {
    const boxes = [...row.querySelectorAll(':scope > th, :scope > [role="columnheader"]')]
      .filter((cell) => (cell.textContent ?? '').trim() && shown(cell))
      .map((cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        const text = range.getBoundingClientRect();
        const frame = cell.getBoundingClientRect();
        const clips = getComputedStyle(cell).overflowX !== 'visible';
        return {
          cell,
          left: clips ? Math.max(text.left, frame.left) : text.left,
          right: clips ? Math.min(text.right, frame.right) : text.right,
          top: text.top,
          bottom: text.bottom,
        };
      });
    for (let a = 0; a < boxes.length; a++) {
      for (let b = a + 1; b < boxes.length; b++) {
        const [one, two] = [boxes[a], boxes[b]];
        if (
          one.left < two.right - 1 &&
          two.left < one.right - 1 &&
          one.top < two.bottom - 1 &&
          two.top < one.bottom - 1
        ) {
          problems.push(`header texts ${name(one.cell)} and ${name(two.cell)} overlap`);
        }
      }
    }
  }
  // The part of a box that can be seen: cut by every ancestor that clips or scrolls.
  const clippers = (element: Element) => {
    const found: Element[] = [];
    for (let parent = element.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
      const style = getComputedStyle(parent);
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') found.push(parent);
      if (style.position === 'fixed') break;
    }
    return found;
  };
  const seen = (element: Element) => {
    const box = element.getBoundingClientRect();
    let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom];
    for (const parent of clippers(element)) {
      const frame = parent.getBoundingClientRect();
      left = Math.max(left, frame.left);
      top = Math.max(top, frame.top);
      right = Math.min(right, frame.right);
      bottom = Math.min(bottom, frame.bottom);
    }
    return { left, top, right, bottom, empty: right - left < 2 || bottom - top < 2 };
  };
  // Tables and grids are meant to scroll sideways, and so is a box whose only content is one.
  const grids = 'table, [role="grid"], [role="treegrid"], .sheet-mount';
  const meantToScrollSideways = (element: Element) =>
    element.matches(grids) ||
    [...element.children].some(
      (child) => child.matches(grids) || (child.children.length === 1 && child.children[0].matches(grids)),
    );
  const inGrid = (element: Element) => !!element.closest(grids);

  // The document itself never scrolls: everything lies in the app shell.
  const page = document.scrollingElement ?? document.documentElement;
  if (page.scrollHeight > page.clientHeight + 1 || page.scrollWidth > page.clientWidth + 1) {
    const reaching = [...document.querySelectorAll('body *')]
      .filter((element) => {
        const box = element.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && (box.bottom > height + 1 || box.right > width + 1);
      })
      .map(name);
    problems.push(
      `the document scrolls (${page.scrollWidth}x${page.scrollHeight} in ${width}x${height}); reaching out: ${reaching.slice(-3).join(', ')}`,
    );
  }

  // No box inside the workspace scrolls sideways, unless it holds a table or grid.
  for (const element of document.querySelectorAll('.app-shell *, [role="dialog"] *, [role="menu"] *')) {
    if (!shown(element) || inGrid(element)) continue;
    const style = getComputedStyle(element);
    if (!/auto|scroll/.test(style.overflowX)) continue;
    if (
      element.scrollWidth > element.clientWidth + 1 &&
      !meantToScrollSideways(element) &&
      !element.classList.contains('bar-stages')
    ) {
      problems.push(
        `${name(element)} scrolls sideways (${element.scrollWidth} px of content in ${element.clientWidth})`,
      );
    }
  }

  // No two controls overlap where they can be seen; marks drawn inside a board or map are not
  // controls of their own, and a popup lies over what it covers.
  const popup = (element: Element) =>
    element.closest('[role="menu"], [role="dialog"], [role="listbox"], [role="tooltip"], .popover-popup');
  const placed = controls
    .filter((control) => !control.closest('svg') && !control.matches('[data-select]'))
    .map((control) => ({ control, box: seen(control), popup: popup(control) }))
    .filter((entry) => !entry.box.empty);
  for (let a = 0; a < placed.length; a++) {
    for (let b = a + 1; b < placed.length; b++) {
      const [one, two] = [placed[a], placed[b]];
      if (one.control.contains(two.control) || two.control.contains(one.control)) continue;
      if (one.popup !== two.popup) continue;
      const overlapX = Math.min(one.box.right, two.box.right) - Math.max(one.box.left, two.box.left);
      const overlapY = Math.min(one.box.bottom, two.box.bottom) - Math.max(one.box.top, two.box.top);
      if (overlapX > 2 && overlapY > 2) problems.push(`${name(one.control)} and ${name(two.control)} overlap`);
    }
  }

  // The text of a button, tab or heading lies inside its box and inside what shows of it.
  const labelled = [
    ...document.querySelectorAll(
      'button, [role="tab"], [role="menuitem"], [role="menuitemradio"], h1, h2, h3, h4, h5, h6, summary',
    ),
  ].filter((element) => shown(element) && !inGrid(element) && !element.closest('svg'));
  for (const element of labelled) {
    const text = (element.textContent ?? '').trim();
    if (!text) continue;
    const range = document.createRange();
    range.selectNodeContents(element);
    const full = range.getBoundingClientRect();
    if (full.width < 1) continue;
    const box = element.getBoundingClientRect();
    const view = seen(element);
    if (view.empty) continue;
    const style = getComputedStyle(element);
    // A box that clips its own text shows only what lies inside it; cut short with an ellipsis, the
    // text is whole only in its tooltip.
    const clipsSelf = style.overflowX !== 'visible';
    const words = clipsSelf
      ? {
          left: Math.max(full.left, box.left),
          right: Math.min(full.right, box.right),
          top: full.top,
          bottom: full.bottom,
        }
      : full;
    const ellipsis = clipsSelf && element.scrollWidth > element.clientWidth + 1 && !element.getAttribute('title');
    // Scrolling ancestors may hide text above or below; only a sideways cut is a fault there.
    const sideways = words.left < view.left - 1 || words.right > view.right + 1;
    const ownBox =
      !element.matches('h1, h2, h3, h4, h5, h6') &&
      (words.left < box.left - 1 ||
        words.right > box.right + 1 ||
        words.top < box.top - 1 ||
        words.bottom > box.bottom + 1);
    if (sideways || ownBox || ellipsis) problems.push(`the text of ${name(element)} is cut by its box`);
  }

  // Any other text cut short with an ellipsis or a line clamp is whole in the tooltip it lies in.
  for (const element of document.querySelectorAll('.app-shell *, [role="dialog"] *, [role="menu"] *')) {
    if (!shown(element) || inGrid(element) || element.closest('svg') || labelled.includes(element)) continue;
    const style = getComputedStyle(element);
    const clamp = style.getPropertyValue('-webkit-line-clamp');
    if (style.textOverflow !== 'ellipsis' && (!clamp || clamp === 'none')) continue;
    if (element.scrollWidth <= element.clientWidth + 1 && element.scrollHeight <= element.clientHeight + 1) continue;
    // Marks drawn beside the words (a check box, an arrow) need not be in the tooltip.
    const words = (text: string) => text.replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
    const text = words(element.textContent ?? '');
    if (!words(element.closest('[title]')?.getAttribute('title') ?? '').includes(text))
      problems.push(`the text of ${name(element)} is cut short and no tooltip holds it`);
  }

  // A popup lies wholly inside what shows of the pane it opens in: a part running past the pane's
  // edge cannot be seen or scrolled to.
  for (const popup of document.querySelectorAll('[role="dialog"], [role="menu"], [role="listbox"], .popover-popup')) {
    if (!shown(popup)) continue;
    const box = popup.getBoundingClientRect();
    const view = seen(popup);
    if (
      box.top < view.top - 1 ||
      box.bottom > view.bottom + 1 ||
      box.left < view.left - 1 ||
      box.right > view.right + 1
    ) {
      problems.push(
        `${name(popup)} runs past what shows of its pane (${Math.round(box.top)}-${Math.round(box.bottom)} where ${Math.round(view.top)}-${Math.round(view.bottom)} shows)`,
      );
    }
  }

  // A table's header row shows whole where any of it shows.
  for (const header of document.querySelectorAll('thead')) {
    if (!shown(header)) continue;
    const box = header.getBoundingClientRect();
    const view = seen(header);
    if (!view.empty && view.bottom - view.top < box.height - 1)
      problems.push(
        `the header of ${name(header.closest('table') ?? header)} is cut (${Math.round(view.bottom - view.top)} of ${Math.round(box.height)} px show)`,
      );
  }

  // The Data Canvas keeps room for its board or map, whatever its controls take.
  for (const view of document.querySelectorAll('.board-viewport, .atlas-viewport, .inventory-surface')) {
    const part = seen(view);
    const tall = Math.round(part.bottom - part.top);
    if (view.getBoundingClientRect().width > 2 && tall < canvasViewHeight)
      problems.push(`${name(view)} is squeezed to ${tall} px (at least ${canvasViewHeight})`);
  }

  // A control's tooltip never lies over the menu it has opened.
  for (const control of document.querySelectorAll('[aria-haspopup][aria-expanded="true"][title]'))
    problems.push(`the tooltip of ${name(control)} stays while its menu is open`);

  // The browser's own look: its inset and outset borders, its button face and its white fields.
  const defaultColours = new Set([
    'rgb(239, 239, 239)',
    'rgb(240, 240, 240)',
    'rgb(255, 255, 255)',
    'rgb(107, 107, 107)',
    'rgb(59, 59, 59)',
  ]);
  for (const control of controls) {
    if (!(
      control instanceof HTMLButtonElement ||
      control instanceof HTMLSelectElement ||
      control instanceof HTMLTextAreaElement ||
      control instanceof HTMLInputElement
    ))
      continue;
    if (control instanceof HTMLInputElement && ['checkbox', 'radio', 'range', 'color', 'file'].includes(control.type))
      continue;
    const style = getComputedStyle(control);
    if (/inset|outset/.test(style.borderTopStyle) || defaultColours.has(style.backgroundColor)) {
      problems.push(
        `${name(control)} keeps the browser's default look (${style.borderTopStyle} border, ${style.backgroundColor})`,
      );
    }
  }
  return problems;
}
