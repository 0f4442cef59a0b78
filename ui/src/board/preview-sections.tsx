// The board preview's sections drawn by the readings views: the hourly readings card of the selection and
// the reading history of the zone, border or country.
import { HourlyReadingsCard } from '../readings/HourlyReadingsCard';
import { ReadingHistory } from '../readings/ReadingHistory';
import { countryBoardFields, countryFields, namedBorderFields, zoneFields } from '../readings/history-fields';
import { captureSlice } from '../readings/history-slice';
import type { HistoryRequest, PreviewSections } from './BoardPreview';

function fieldsOf(request: HistoryRequest) {
  if (request.scope === 'zone') return zoneFields;
  if (request.scope === 'border') return namedBorderFields(request.border?.from ?? '', request.border?.to ?? '');
  return request.boardFields ? countryBoardFields : countryFields;
}

export const boardPreviewSections: PreviewSections = {
  hourly: (selection, day, subject) => <HourlyReadingsCard day={day} selection={selection} subject={subject} />,
  history: (request) => (
    <ReadingHistory
      key={`${request.scope}:${request.place}:${request.initialKey ?? ''}`}
      scope={request.scope}
      place={request.place}
      name={request.name}
      fields={fieldsOf(request)}
      day={request.day}
      current={captureSlice(request.snapshot, request.scope, request.place)}
      initialKey={request.initialKey}
    />
  ),
};
