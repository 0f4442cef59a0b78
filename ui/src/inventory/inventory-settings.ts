// Outside addresses of the infrastructure views and the site context: settings of the build
// (VITE_AMPORA_* in the build's environment), with these defaults.
const env = import.meta.env as Record<string, string | undefined>;

function setting(name: string, fallback: string): string {
  const value = env[name];
  return typeof value === 'string' && value.trim() ? value.trim() : fallback;
}

export const inventorySettings = {
  repdUrl: setting(
    'VITE_AMPORA_REPD_URL',
    'https://www.gov.uk/government/publications/renewable-energy-planning-database-monthly-extract',
  ),
  oglUrl: setting('VITE_AMPORA_OGL_URL', 'https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/'),
  emodnetUrl: setting(
    'VITE_AMPORA_EMODNET_WIND_URL',
    'https://emodnet.ec.europa.eu/geonetwork/srv/eng/catalog.search#/metadata/8201070b-4b0b-4d54-8910-abcea5dce57f',
  ),
  ccByUrl: setting('VITE_AMPORA_CC_BY_URL', 'https://creativecommons.org/licenses/by/4.0/'),
  // The weather service the page asks itself, and its documentation page.
  weatherArchiveUrl: setting('VITE_AMPORA_WEATHER_ARCHIVE_URL', 'https://archive-api.open-meteo.com/v1/archive'),
  weatherForecastUrl: setting('VITE_AMPORA_WEATHER_FORECAST_URL', 'https://api.open-meteo.com/v1/forecast'),
  weatherDocsUrl: setting('VITE_AMPORA_WEATHER_DOCS_URL', 'https://open-meteo.com/en/docs'),
  // The power-generation service, asked directly only outside the desktop program.
  generationUrl: setting('VITE_AMPORA_GENERATION_URL', 'https://api.energy-charts.info'),
  generationHomeUrl: setting('VITE_AMPORA_GENERATION_HOME_URL', 'https://www.energy-charts.info'),
  generationLicence: setting(
    'VITE_AMPORA_GENERATION_LICENCE',
    'CC BY 4.0 (creativecommons.org/licenses/by/4.0) from Bundesnetzagentur | SMARD.de',
  ),
  mapSiteUrl: setting('VITE_AMPORA_MAP_SITE_URL', 'https://www.openstreetmap.org/'),
  netzApiUrl: setting('VITE_AMPORA_NETZ_API_URL', 'https://www.netztransparenz.de/de-de/Web-API'),
} as const;
