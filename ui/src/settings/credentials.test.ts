import { describe, expect, it } from 'vitest';
import {
  checkedKey,
  credentialFailure,
  credentialRows,
  pairStatus,
  providerStatus,
  providers,
  storeStatusLine,
  type CredentialRow,
  type Provider,
} from './credentials';

type Flags = Partial<Omit<CredentialRow, 'provider'>>;

function rows(given: Partial<Record<Provider, Flags>>, store = true): CredentialRow[] {
  return providers.map((provider) => ({
    provider,
    saved: false,
    storage: null,
    environment: false,
    storeAvailable: store,
    ...given[provider],
  }));
}

describe('key editor check', () => {
  it.each([
    ['a key with a space inside', 'abc def', null],
    ['an empty key', '', null],
    ['only white space', '   \t ', null],
    ['a tab inside', 'abc\tdef', null],
    ['a line break inside', 'abc\ndef', null],
    ['a delete character', 'abc\x7f', null],
    ['a character beyond ASCII', 'abcé', null],
    ['4,096 characters', 'k'.repeat(4096), 'k'.repeat(4096)],
    ['4,097 characters', 'k'.repeat(4097), null],
    ['surrounding white space, trimmed', '  sk-live_01~!  \n', 'sk-live_01~!'],
  ])('%s', (_case, typed, expected) => {
    expect(checkedKey(typed)).toBe(expected);
  });
});

describe('provider status text', () => {
  it.each<[string, Partial<Record<Provider, Flags>>, boolean, Provider, string]>([
    ['ALSI+ borrows a saved AGSI+ key', { agsi: { saved: true } }, true, 'alsi', 'Uses the GIE AGSI+ key'],
    ['ALSI+ borrows an environment AGSI+ key', { agsi: { environment: true } }, true, 'alsi', 'Uses the GIE AGSI+ key'],
    ['ALSI+ with its own key', { agsi: { saved: true }, alsi: { saved: true } }, true, 'alsi', 'Saved key'],
    ['ALSI+ while the store is locked', { agsi: { environment: true } }, false, 'alsi', 'Saved key status unavailable'],
    [
      'saved and in the environment',
      { entsoe: { saved: true, environment: true } },
      true,
      'entsoe',
      'Saved key · environment key available',
    ],
    ['saved', { entsoe: { saved: true } }, true, 'entsoe', 'Saved key'],
    ['environment only', { entsoe: { environment: true } }, true, 'entsoe', 'Environment key'],
    ['nothing', {}, true, 'entsoe', 'No key configured'],
    [
      'saved while the store is locked',
      { fingrid: { saved: true } },
      false,
      'fingrid',
      'Saved credential · store locked',
    ],
    [
      'locked with an environment key',
      { fingrid: { environment: true } },
      false,
      'fingrid',
      'Saved key status unavailable · environment key available',
    ],
    ['locked', {}, false, 'fingrid', 'Saved key status unavailable'],
  ])('%s', (_case, given, store, provider, text) => {
    expect(providerStatus(rows(given, store), provider)).toBe(text);
  });

  it('reads "Status unavailable" without a row', () => {
    expect(providerStatus([], 'agsi')).toBe('Status unavailable');
    expect(
      providerStatus(
        rows({ agsi: { saved: true } }).filter((row) => row.provider !== 'alsi'),
        'alsi',
      ),
    ).toBe('Status unavailable');
  });
});

describe('Netztransparenz pair status', () => {
  it.each<[string, Partial<Record<Provider, Flags>>, boolean, string]>([
    [
      'both saved',
      { netzClientId: { saved: true }, netzClientSecret: { saved: true } },
      true,
      'Client ID and client secret are available.',
    ],
    [
      'one saved, one in the environment',
      { netzClientId: { environment: true }, netzClientSecret: { saved: true } },
      true,
      'Client ID and client secret are available.',
    ],
    [
      'both saved while locked',
      { netzClientId: { saved: true }, netzClientSecret: { saved: true } },
      false,
      'Both credentials are configured. Unlock the system store to use the saved pair.',
    ],
    ['only the ID', { netzClientId: { saved: true } }, true, 'Client ID available. Add the client secret.'],
    [
      'only the secret',
      { netzClientSecret: { environment: true } },
      true,
      'Client secret available. Add the client ID.',
    ],
    [
      'the ID from the environment while locked',
      { netzClientId: { environment: true } },
      false,
      'Both credentials are required. The saved pair status is unverified.',
    ],
    ['nothing while locked', {}, false, 'Both credentials are required. The saved pair status is unverified.'],
    ['nothing', {}, true, 'Add both credentials for the Netztransparenz API.'],
  ])('%s', (_case, given, store, text) => {
    expect(pairStatus(rows(given, store))).toBe(text);
  });

  it('counts a missing row as unverified', () => {
    expect(
      pairStatus(rows({ netzClientId: { saved: true } }).filter((row) => row.provider !== 'netzClientSecret')),
    ).toBe('Both credentials are required. The saved pair status is unverified.');
  });
});

describe('credential failures', () => {
  it.each([
    [
      'a rejection echoing the key',
      'Keyring refused sk-123 (sk-123)',
      'sk-123',
      'Could not save the credential. Keyring refused ••• (•••)',
    ],
    [
      'the key as typed with white space',
      'bad value " sk-9 "',
      ' sk-9 ',
      'Could not save the credential. bad value "•••"',
    ],
    ['an error object', new Error('store gone: k1'), 'k1', 'Could not save the credential. store gone: •••'],
    [
      'something that is not a text',
      { code: 3 },
      'k1',
      'Could not save the credential. The desktop credential store is unavailable.',
    ],
  ])('%s', (_case, failure, typed, text) => {
    expect(credentialFailure('save', failure, typed)).toBe(text);
  });

  it('masks nothing of the sentence around the back end’s words', () => {
    expect(credentialFailure('remove', 'Unlock the system credential store and try again.', '')).toBe(
      'Could not remove the credential. Unlock the system credential store and try again.',
    );
  });
});

describe('credential rows', () => {
  it('keeps fields it does not read and refuses an unknown provider', () => {
    const reply = [
      { provider: 'agsi', saved: true, storage: 'shared', environment: false, storeAvailable: true, since: 3 },
    ];
    expect(credentialRows.parse(reply)[0]).toMatchObject({ since: 3 });
    expect(credentialRows.safeParse([{ ...reply[0], provider: 'OpenAI' }]).success).toBe(false);
  });
});

describe('the key store status line', () => {
  const sentence =
    'Cannot inspect the grouped provider keys. No keyring service is running in this session. Start GNOME Keyring (or another Secret Service keyring) and try again.';
  it.each([
    ['an inspected store', true, undefined, ''],
    ['a store the back end explains', false, sentence, sentence],
    ['a store locked without a reason', false, null, 'Unlock the system credential store. Check the key status again.'],
  ])('reads %s', (_, available, problem, line) => {
    const rows = credentialRows.parse(
      providers.map((provider) => ({
        provider,
        saved: false,
        storage: null,
        environment: false,
        storeAvailable: available,
        storeProblem: problem,
      })),
    );
    expect(storeStatusLine(rows)).toBe(line);
  });
});
