// The board days a person can move to or compare: 2015-01-01 through today (UTC).
export const firstBoardDay = '2015-01-01';

export const boardDayInRange = (day: string, today: string): boolean => day >= firstBoardDay && day <= today;
