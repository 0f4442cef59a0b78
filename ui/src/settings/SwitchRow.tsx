// One settings switch: a checkbox with its label and a description, named and described for assistive technology.
import { useId, type ReactNode } from 'react';
import { Checkbox } from '@base-ui/react/checkbox';
import { Check } from 'lucide-react';

type Props = {
  label: string;
  description: ReactNode;
  checked: boolean;
  disabled: boolean;
  onChange: (on: boolean) => void;
};

export function SwitchRow({ label, description, checked, disabled, onChange }: Props) {
  const id = useId();
  return (
    <div className="settings-row settings-switch">
      <Checkbox.Root
        className="settings-checkbox"
        checked={checked}
        disabled={disabled}
        aria-labelledby={`${id}-label`}
        aria-describedby={`${id}-help`}
        onCheckedChange={(on) => onChange(on)}
      >
        <Checkbox.Indicator>
          <Check size={12} aria-hidden="true" />
        </Checkbox.Indicator>
      </Checkbox.Root>
      <div className="settings-row-text">
        <span id={`${id}-label`} className="settings-row-heading">
          {label}
        </span>
        <span id={`${id}-help`} className="settings-row-help">
          {description}
        </span>
      </div>
    </div>
  );
}
