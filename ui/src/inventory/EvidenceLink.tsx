// A link from a record to its source or evidence. Proposed records come from the agent, so only an
// https address becomes a link (opened through the shell in the desktop program); anything else stays text.
import { ExternalLink } from '../energy/ExternalLink';

export function httpsAddress(target: string): string | null {
  try {
    const url = new URL(target.trim());
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export function EvidenceLink({ href, label }: { href: string; label: string }) {
  const address = httpsAddress(href);
  if (!address) return <span className="inventory-evidence-text">{href ? `${label}: ${href}` : label}</span>;
  return <ExternalLink href={address} label={label} />;
}
