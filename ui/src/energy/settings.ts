// Outside addresses the energy views link to, and the live-price service's display name: settings of
// the build. Each may be set through the build's environment (VITE_AMPORA_*); the defaults stand otherwise.
const env = import.meta.env as Record<string, string | undefined>;

function setting(name: string, fallback: string): string {
  const value = env[name];
  return typeof value === 'string' && value.trim() ? value.trim() : fallback;
}

export const buildSettings = {
  // The live-price service: its home page and the name the page shows for it. The default address is
  // the back end's default, a reserved name that answers nowhere until a build sets a real one.
  zenthalUrl: setting('VITE_AMPORA_ZENTHAL_URL', 'https://zenthal.invalid'),
  zenthalName: setting('VITE_AMPORA_ZENTHAL_NAME', 'Zenthal'),
  // The live-price service's API-key and privacy pages, linked from the settings dialog.
  zenthalKeysUrl: setting('VITE_AMPORA_ZENTHAL_KEYS_URL', 'https://zenthal.invalid/account/api-keys'),
  zenthalPrivacyUrl: setting('VITE_AMPORA_ZENTHAL_PRIVACY_URL', 'https://zenthal.invalid/privacy'),
  // Fingrid's data portal and the transmission operators' API portal, whose key pages the settings link to.
  fingridPortalUrl: setting('VITE_AMPORA_FINGRID_PORTAL_URL', 'https://data.fingrid.fi'),
  netzPortalUrl: setting('VITE_AMPORA_NETZ_PORTAL_URL', 'https://extranet.netztransparenz.de'),
  // The German transmission operators' publication pages for the three operational series.
  netzSolarUrl: setting(
    'VITE_AMPORA_NETZ_SOLAR_URL',
    'https://www.netztransparenz.de/de-de/Erneuerbare-Energien-und-Umlagen/EEG/Transparenzanforderungen/Hochrechnungen/Solarenergie',
  ),
  netzWindOnshoreUrl: setting(
    'VITE_AMPORA_NETZ_WIND_ONSHORE_URL',
    'https://www.netztransparenz.de/de-de/Erneuerbare-Energien-und-Umlagen/EEG/Transparenzanforderungen/Hochrechnungen/Wind-Onshore',
  ),
  netzWindOffshoreUrl: setting(
    'VITE_AMPORA_NETZ_WIND_OFFSHORE_URL',
    'https://www.netztransparenz.de/de-de/Erneuerbare-Energien-und-Umlagen/EEG/Transparenzanforderungen/Hochrechnungen/Wind-Offshore',
  ),
  // Fingrid's page of dataset 124.
  fingridDatasetUrl: setting('VITE_AMPORA_FINGRID_DATASET_URL', 'https://data.fingrid.fi/en/datasets/124'),
  // The exchange data vendor's delayed-data page, linked under the futures view (the page the back end
  // reads the trades from).
  eexDelayedDataUrl: setting(
    'VITE_AMPORA_EEX_DELAYED_DATA_URL',
    'https://www.eex.com/mds-en/real-time-data/Delayed-data',
  ),
  // The public financial-instrument register; contracts link to its search for their ISIN.
  instrumentRegisterUrl: setting('VITE_AMPORA_INSTRUMENT_REGISTER_URL', 'https://registers.esma.europa.eu'),
} as const;
