// A built-in edition's credit where its records are shown: the attribution, a link to the licence and what
// was changed in the data.
import { ExternalLink } from '../energy/ExternalLink';
import { creditOf } from './attributions';

export function EditionCredit({ source }: { source: string }) {
  const credit = creditOf(source);
  if (!credit) return null;
  return (
    <div className="inventory-attribution">
      <p>
        {credit.credit} · <ExternalLink href={credit.licence.url} label={credit.licence.label} />
      </p>
      <p>{credit.changed}</p>
    </div>
  );
}
