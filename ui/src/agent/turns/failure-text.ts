// How a turn's failure reads: an authentication refusal becomes one sentence naming the program.
import type { Provider } from '../sessions/schema';

export const programNames: Record<Provider, string> = { claude: 'Claude Code', codex: 'Codex' };

// What to do when the program is missing, in the back end's words.
export function installSentence(provider: Provider): string {
  return `Install ${programNames[provider]} on this device. Then check the connection again.`;
}

const rejected =
  /(?<![\p{L}\p{N}_])(?:401|unauthori[sz]ed)(?![\p{L}\p{N}_])|invalid[_ -]api[_ -]key|authentication[_ -]error/iu;

export function failureText(error: string, provider: Provider): string {
  return rejected.test(error)
    ? `${programNames[provider]} rejected the connection. Sign in again or replace the API key in Settings.`
    : error;
}
