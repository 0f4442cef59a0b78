// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn(() => Promise.resolve(null));
vi.mock('../bridge/bridge', () => ({ invoke }));

const { openableUrl, openUrl } = await import('./open-url');

afterEach(() => {
  delete window.__AMPORA_DESKTOP__;
  vi.restoreAllMocks();
  invoke.mockClear();
});

describe('outside links', () => {
  it.each([
    ['https://example.org/a b', 'https://example.org/a%20b'],
    [' HTTP://example.org ', 'http://example.org/'],
    ['mailto:desk@example.org', 'mailto:desk@example.org'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['data:text/html,x', null],
    ['tel:+4930123', null],
    ['https://', null],
    ['/relative', null],
  ])('%s may open as %s', (target, expected) => {
    expect(openableUrl(target)).toBe(expected);
  });

  it('goes through the shell in the desktop window', async () => {
    window.__AMPORA_DESKTOP__ = true;
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openUrl('https://example.org/');
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'https://example.org/' });
    expect(open).not.toHaveBeenCalled();
  });

  it('opens in a new tab cut off from the page in a browser tab', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await openUrl('https://example.org/');
    expect(open).toHaveBeenCalledWith('https://example.org/', '_blank', 'noopener,noreferrer');
    expect(invoke).not.toHaveBeenCalled();
  });
});
