// A select of the canvas toolbars: its short visible label beside the control, and its own
// accessible name.
export type CanvasChoice<T extends string> = { value: T; label: string };

type Props<T extends string> = {
  label: string;
  name: string;
  value: T;
  choices: readonly CanvasChoice<T>[];
  onChange: (value: T) => void;
};

export function CanvasSelect<T extends string>({ label, name, value, choices, onChange }: Props<T>) {
  return (
    <label className="canvas-control">
      <span className="bar-label">{label}</span>
      <select aria-label={name} value={value} onChange={(event) => onChange(event.target.value as T)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}
