// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../test-support/dom';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('../bridge/bridge', () => ({ invoke }));

const { ExternalLink } = await import('./ExternalLink');
const { SourceLinks } = await import('./SourceLinks');

afterEach(() => {
  delete window.__AMPORA_DESKTOP__;
  document.body.innerHTML = '';
  invoke.mockReset();
});

describe('outside links', () => {
  it('opens without referrer in a new context', () => {
    const link = mount(
      createElement(ExternalLink, { href: 'https://example.org/', label: 'Dataset 124' }),
    ).querySelector('a')!;
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(link.title).toBe('Open Dataset 124');
  });

  it('goes through the shell in the desktop window and shows a failure beside the link', async () => {
    window.__AMPORA_DESKTOP__ = true;
    invoke.mockRejectedValue('The address could not be opened.');
    const host = mount(createElement(ExternalLink, { href: 'https://example.org/', label: 'Source data' }));
    await act(async () => host.querySelector('a')!.click());
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'https://example.org/' });
    expect(host.querySelector('[role="alert"]')?.textContent).toBe('The address could not be opened.');
  });

  it.each([
    ['netzSolar', ['Publisher data', 'API request (sign-in required)']],
    ['zenthal', ['Zenthal', 'API request (key required)']],
    ['fingrid', ['Dataset 124', 'API request (key required)']],
    ['elia', ['Source data']],
  ])('links a %s reading', (source, labels) => {
    const host = mount(createElement(SourceLinks, { source, url: 'https://api.example.org/q' }));
    expect([...host.querySelectorAll('a')].map((link) => link.textContent)).toEqual(labels);
  });
});
