// The app bar's "Layouts" menu: the five arrangements, moving one shown pane next to another, and
// detaching a shown pane into its own window.
import type { ReactNode } from 'react';
import { Menu } from '@base-ui/react/menu';
import { Check, ChevronRight, LayoutPanelLeft } from 'lucide-react';
import { useFocusClosing } from '../lib/use-focus-closing';
import { arrangementLabels, arrangements, paneTitles, type Arrangement, type Pane } from '../layout/panes';
import type { DropZone } from '../layout/tree';

type Props = {
  arrangement: Arrangement;
  customTree: boolean;
  shownPanes: Pane[];
  onArrange: (arrangement: Arrangement) => void;
  onMove: (moved: Pane, target: Pane, zone: DropZone) => void;
  // Some pane is in its own window: arrangements and moves wait until it is back.
  panesAway: boolean;
  // Offered in desktop mode while the panes are not tiled.
  onDetach?: (pane: Pane) => void;
};

const moves: [DropZone, string][] = [
  ['above', 'Move above'],
  ['below', 'Move below'],
  ['left', 'Move left'],
  ['right', 'Move right'],
  ['swap', 'Swap positions'],
];

// `part` marks the popup as one of the Layouts menu's, so focus inside it keeps the menu open.
function Submenu({ label, part, children }: { label: string; part: Record<string, string>; children: ReactNode }) {
  return (
    <Menu.SubmenuRoot>
      <Menu.SubmenuTrigger className="menu-item menu-submenu-trigger">
        <span className="menu-indicator" />
        {label}
        <ChevronRight size={13} aria-hidden="true" className="menu-chevron" />
      </Menu.SubmenuTrigger>
      <Menu.Portal>
        <Menu.Positioner className="menu-positioner" alignOffset={-4}>
          <Menu.Popup className="menu-popup" {...part}>
            {children}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.SubmenuRoot>
  );
}

export function LayoutsMenu({ arrangement, customTree, shownPanes, onArrange, onMove, panesAway, onDetach }: Props) {
  const menu = useFocusClosing();
  const { part } = menu;
  return (
    <Menu.Root open={menu.open} onOpenChange={menu.setOpen}>
      <Menu.Trigger
        className="bar-button"
        aria-label="Arrange workspace panels"
        title={menu.tooltip('Arrange workspace panels')}
        {...part}
      >
        <LayoutPanelLeft size={14} aria-hidden="true" />
        <span className="bar-label">Layouts</span>
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner className="menu-positioner" sideOffset={6} align="end">
          <Menu.Popup className="menu-popup" {...part}>
            <Menu.RadioGroup
              value={customTree ? '' : arrangement}
              onValueChange={(value) => onArrange(value as Arrangement)}
            >
              {arrangements.map((id) => (
                <Menu.RadioItem key={id} value={id} className="menu-item" closeOnClick disabled={panesAway}>
                  <span className="menu-indicator">
                    <Menu.RadioItemIndicator>
                      <Check size={13} aria-hidden="true" />
                    </Menu.RadioItemIndicator>
                  </span>
                  {arrangementLabels[id]}
                </Menu.RadioItem>
              ))}
            </Menu.RadioGroup>
            {shownPanes.length >= 2 && !panesAway ? (
              <>
                <Menu.Separator className="menu-separator" />
                <Submenu label="Move pane" part={part}>
                  {shownPanes.map((moved) => (
                    <Submenu key={moved} label={paneTitles[moved]} part={part}>
                      {shownPanes
                        .filter((target) => target !== moved)
                        .map((target) => (
                          <Submenu key={target} label={paneTitles[target]} part={part}>
                            {moves.map(([zone, label]) => (
                              <Menu.Item key={zone} className="menu-item" onClick={() => onMove(moved, target, zone)}>
                                <span className="menu-indicator" />
                                {label}
                              </Menu.Item>
                            ))}
                          </Submenu>
                        ))}
                    </Submenu>
                  ))}
                </Submenu>
              </>
            ) : null}
            {onDetach && shownPanes.length >= 2 ? (
              <>
                <Menu.Separator className="menu-separator" />
                {shownPanes.map((pane) => (
                  <Menu.Item key={pane} className="menu-item" onClick={() => onDetach(pane)}>
                    <span className="menu-indicator" />
                    Detach {paneTitles[pane]}
                  </Menu.Item>
                ))}
              </>
            ) : null}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
