// Outside the desktop shell the page asks the maker's data service itself. Its address is a setting of
// the build (VITE_AMPORA_DATA_SERVICE_URL); the default is the back end's, a reserved name that answers
// nowhere until a build sets a real one.
const env = import.meta.env as Record<string, string | undefined>;
const configured = env.VITE_AMPORA_DATA_SERVICE_URL?.trim();

export const dataServiceUrl = (configured || 'https://data-proxy.invalid/api').replace(/\/+$/, '');

export const directTimeoutMs = 18_000;

// The JSON answer of one path below the service; a refusal is "The provider returned HTTP {status}.".
export async function fetchDataService(path: string, fetcher: typeof fetch = fetch): Promise<unknown> {
  const response = await fetcher(`${dataServiceUrl}/${path}`, {
    signal: AbortSignal.timeout(directTimeoutMs),
    credentials: 'omit',
  });
  if (!response.ok) throw new Error(`The provider returned HTTP ${response.status}.`);
  return response.json();
}
