// Which links a source's readings carry: the publisher's page and the request itself, or plain source data.
import { buildSettings } from './settings';

export type SourceLink = { label: string; href: string };

const operatorPages: Record<string, string> = {
  netzSolar: buildSettings.netzSolarUrl,
  netzWindOnshore: buildSettings.netzWindOnshoreUrl,
  netzWindOffshore: buildSettings.netzWindOffshoreUrl,
};

export function sourceLinks(source: string, requestUrl: string): SourceLink[] {
  if (operatorPages[source]) {
    return [
      { label: 'Publisher data', href: operatorPages[source] },
      { label: 'API request (sign-in required)', href: requestUrl },
    ];
  }
  if (source === 'zenthal') {
    return [
      { label: buildSettings.zenthalName, href: buildSettings.zenthalUrl },
      { label: 'API request (key required)', href: requestUrl },
    ];
  }
  if (source === 'fingrid') {
    return [
      { label: 'Dataset 124', href: buildSettings.fingridDatasetUrl },
      { label: 'API request (key required)', href: requestUrl },
    ];
  }
  return [{ label: 'Source data', href: requestUrl }];
}
