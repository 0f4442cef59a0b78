// The differences between two records as a table of the fields whose texts differ.
import { diffRows } from './change-fields';
import type { Asset } from './schema';

type Props = { before: Asset | null | undefined; after: Asset; priorLabel: string; nextLabel: string };

export function ChangeDiff({ before, after, priorLabel, nextLabel }: Props) {
  const rows = diffRows(before, after);
  if (!rows.length) return <p className="inventory-empty">All values match the original record.</p>;
  return (
    <table className="inventory-diff">
      <thead>
        <tr>
          <th>Field</th>
          <th>{priorLabel}</th>
          <th>{nextLabel}</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.label}>
            <th scope="row">{row.label}</th>
            <td>{row.prior}</td>
            <td>{row.next}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}
