// The country preview's "Ask": the app root's "asking about something" with the open capture attached and
// this prompt naming the country and the capture's day.
export const countryAskPrompt = (name: string, day: string | null): string =>
  day ? `About ${name} in the snapshot of ${day}: ` : `About ${name}: `;
