// replaced by the readers' source view
import type { LibraryItem } from '../library/schema';

export function SourceView({ item }: { item: LibraryItem; revision: string | null }) {
  return <pre className="source-excerpt">{item.body}</pre>;
}
