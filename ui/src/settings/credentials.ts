// Provider keys as the settings dialog shows them: the checked status rows, labels and groups, the
// status texts, the Netztransparenz pair status, and the key editor's check and masking of failures.
import { z } from 'zod';
import { buildSettings } from '../energy/settings';

export const providers = [
  'netzClientId',
  'netzClientSecret',
  'agsi',
  'alsi',
  'entsoe',
  'zenthal',
  'fingrid',
  'anthropic',
  'openai',
] as const;
export type Provider = (typeof providers)[number];

// One status row as the back end reports it; fields the page does not read are kept as they came.
export const credentialRow = z.looseObject({
  provider: z.enum(providers),
  saved: z.boolean(),
  storage: z.enum(['shared', 'legacy']).nullable(),
  environment: z.boolean(),
  storeAvailable: z.boolean(),
  // Why the key store could not be inspected, in the back end's words; absent or null otherwise.
  storeProblem: z.string().nullish(),
});
export type CredentialRow = z.output<typeof credentialRow>;
export const credentialRows = z.array(credentialRow);

// The status line for a key store that could not be inspected: the back end's own sentence (no
// keyring service, no default keyring, a locked one) where it gave one.
export const lockedStoreText = 'Unlock the system credential store. Check the key status again.';
export function storeStatusLine(rows: readonly CredentialRow[] | null): string {
  const locked = rows?.filter((row) => !row.storeAvailable) ?? [];
  if (!locked.length) return '';
  return locked.find((row) => row.storeProblem)?.storeProblem ?? lockedStoreText;
}

export const providerLabels: Record<Provider, string> = {
  netzClientId: 'Client ID',
  netzClientSecret: 'Client secret',
  agsi: 'GIE AGSI+',
  alsi: 'GIE ALSI+',
  entsoe: 'ENTSO-E',
  zenthal: buildSettings.zenthalName,
  fingrid: 'Fingrid',
  anthropic: 'Anthropic',
  openai: 'OpenAI',
};

export const providerGroups: readonly { title: string; providers: readonly Provider[] }[] = [
  { title: 'Market data', providers: ['agsi', 'alsi', 'entsoe', 'zenthal', 'fingrid'] },
  { title: 'Netztransparenz', providers: ['netzClientId', 'netzClientSecret'] },
  { title: 'Agent providers', providers: ['anthropic', 'openai'] },
];

// The two Netztransparenz entries are client credentials, not API keys, and are named plainly.
export function isClientCredential(provider: Provider): boolean {
  return provider === 'netzClientId' || provider === 'netzClientSecret';
}

// The name buttons, fields and messages use: "GIE AGSI+ API key", or "Client ID".
export function credentialName(provider: Provider): string {
  return isClientCredential(provider) ? providerLabels[provider] : `${providerLabels[provider]} API key`;
}

export function findRow(rows: readonly CredentialRow[] | null, provider: Provider): CredentialRow | undefined {
  return rows?.find((row) => row.provider === provider);
}

export function providerStatus(rows: readonly CredentialRow[], provider: Provider): string {
  const row = findRow(rows, provider);
  if (provider === 'alsi' && row && !row.saved && !row.environment && row.storeAvailable) {
    const agsi = findRow(rows, 'agsi');
    if (agsi && (agsi.saved || agsi.environment)) return 'Uses the GIE AGSI+ key';
  }
  if (!row) return 'Status unavailable';
  if (row.saved && !row.storeAvailable) return 'Saved credential · store locked';
  if (row.storeAvailable) {
    if (row.saved && row.environment) return 'Saved key · environment key available';
    if (row.saved) return 'Saved key';
    return row.environment ? 'Environment key' : 'No key configured';
  }
  return row.environment ? 'Saved key status unavailable · environment key available' : 'Saved key status unavailable';
}

type PairState = 'available' | 'unknown' | 'missing';

function pairState(row: CredentialRow | undefined): PairState {
  if (row && (row.environment || (row.saved && row.storeAvailable))) return 'available';
  if (!row || !row.storeAvailable) return 'unknown';
  return 'missing';
}

export function pairStatus(rows: readonly CredentialRow[]): string {
  const idRow = findRow(rows, 'netzClientId');
  const secretRow = findRow(rows, 'netzClientSecret');
  const id = pairState(idRow);
  const secret = pairState(secretRow);
  if (id === 'available' && secret === 'available') return 'Client ID and client secret are available.';
  const configured = (row: CredentialRow | undefined) => row !== undefined && (row.saved || row.environment);
  if (configured(idRow) && configured(secretRow))
    return 'Both credentials are configured. Unlock the system store to use the saved pair.';
  if (id === 'available' && secret === 'missing') return 'Client ID available. Add the client secret.';
  if (secret === 'available' && id === 'missing') return 'Client secret available. Add the client ID.';
  if (id === 'unknown' || secret === 'unknown')
    return 'Both credentials are required. The saved pair status is unverified.';
  return 'Add both credentials for the Netztransparenz API.';
}

export const keyRule = 'Enter a key of up to 4,096 printable ASCII characters without spaces.';

// The trimmed key when it is 1 to 4,096 characters from "!" to "~", else null (nothing is sent).
export function checkedKey(typed: string): string | null {
  const trimmed = typed.trim();
  return /^[\x21-\x7e]{1,4096}$/.test(trimmed) ? trimmed : null;
}

// A failure's own words: the rejection text, or the error's message, else the store's general sentence.
export function failureWords(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error && failure.message) return failure.message;
  return 'The desktop credential store is unavailable.';
}

// Every occurrence of what was typed (as typed and as sent) is shown as "•••".
export function maskTyped(text: string, typed: string): string {
  const values = [...new Set([typed, typed.trim()])]
    .filter((value) => value.length > 0)
    .sort((a, b) => b.length - a.length);
  return values.reduce((masked, value) => masked.split(value).join('•••'), text);
}

export function credentialFailure(action: 'save' | 'remove', failure: unknown, typed: string): string {
  return `Could not ${action} the credential. ${maskTyped(failureWords(failure), typed)}`;
}

// The keyring block: the one-line summary of saved keys that still sit in items of their own.
export function legacyText(count: number): string {
  return count === 1
    ? 'One saved credential uses a separate keyring item.'
    : `${count} saved credentials use separate keyring items.`;
}
