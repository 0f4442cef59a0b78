// Mounting helpers for the page's DOM tests: a React tree in a scrolling host, found by text, settled.
import { act, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The host scrolls, as the pane's body does around the screen.
export function mount(element: ReactElement): HTMLElement {
  const host = document.createElement('div');
  host.style.overflowY = 'auto';
  host.dataset.testScroller = '';
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(element));
  return host;
}

export function byText(host: ParentNode, selector: string, text: string): HTMLElement {
  const found = [...host.querySelectorAll<HTMLElement>(selector)].find((element) => element.textContent === text);
  if (!found) throw new Error(`No ${selector} reads "${text}".`);
  return found;
}

export async function flush(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
  });
}

// jsdom lays nothing out; the virtual lists need a scroller with a height to paint rows into.
export function giveListsHeight(height = 528): void {
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get(this: HTMLElement) {
      return 'testScroller' in this.dataset ? height : 0;
    },
  });
}
