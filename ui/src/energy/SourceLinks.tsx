// The links of one source's reading, side by side.
import { ExternalLink } from './ExternalLink';
import { sourceLinks } from './source-links';

export function SourceLinks({ source, url }: { source: string; url: string }) {
  return (
    <span className="source-links">
      {sourceLinks(source, url).map((link) => (
        <ExternalLink key={link.label} href={link.href} label={link.label} />
      ))}
    </span>
  );
}
