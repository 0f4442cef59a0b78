// A failed download as the person reads it: the transfer tool's own output ("curl: (6) Could not
// resolve host: …") becomes a sentence; any other text is kept as it came.
const transferCauses: Record<number, string> = {
  5: 'The proxy for the data service could not be found. Check the network settings.',
  6: 'The data service could not be found. Check the internet connection.',
  7: 'The data service could not be reached. Check the internet connection.',
  22: 'The data service refused the request.',
  28: 'The data service did not answer in time. Try again later.',
  35: 'A secure connection to the data service could not be made.',
  52: 'The data service sent no answer.',
  56: 'The connection to the data service broke off. Try again.',
  60: 'The data service’s certificate could not be verified.',
};

export function transferFailure(text: string): string {
  const match = /curl: \((\d+)\)/.exec(text);
  if (!match) return text;
  return transferCauses[Number(match[1])] ?? 'The data service could not be reached. Try again later.';
}
