// The board preview's "Ask": the app root's "asking about something" with the open capture attached and
// this prompt naming the board selection.
export const boardAskPrompt = (title: string, day: string): string => `About ${title} on the market board of ${day}: `;
