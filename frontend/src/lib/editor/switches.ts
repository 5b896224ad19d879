import { Compartment, EditorState, Transaction, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { focusDimming, syntaxDimming } from './dimming.ts';

/** The four switches of an editor, each held in a compartment of its own. */
export type SwitchName = 'focus' | 'wrap' | 'syntaxDim' | 'readOnly';

interface Switch {
  on: Extension;
  off: Extension;
  initial: boolean;
  compartments: WeakMap<EditorView, Compartment>;
}

// The read-only facet alone stops typing, but not every key command checks it
// (the Markdown keymap's Enter and Backspace do not): any change that comes
// from the user is dropped as well. Loads and the program's own changes pass.
const refuseUserChanges = EditorState.transactionFilter.of((tr) =>
  tr.docChanged && tr.annotation(Transaction.userEvent) !== undefined ? [] : tr,
);
const readOnlyOn = [EditorState.readOnly.of(true), refuseUserChanges];
const readOnlyOff = EditorState.readOnly.of(false);

const SWITCHES: Record<SwitchName, Switch> = {
  focus: { on: focusDimming, off: [], initial: false, compartments: new WeakMap() },
  wrap: { on: EditorView.lineWrapping, off: [], initial: true, compartments: new WeakMap() },
  syntaxDim: { on: syntaxDimming, off: [], initial: false, compartments: new WeakMap() },
  readOnly: { on: readOnlyOn, off: readOnlyOff, initial: false, compartments: new WeakMap() },
};

export type SwitchCompartments = Record<SwitchName, Compartment>;

export function newSwitchCompartments(): SwitchCompartments {
  return { focus: new Compartment(), wrap: new Compartment(), syntaxDim: new Compartment(), readOnly: new Compartment() };
}

/** Makes the view's compartments findable by the operations below. */
export function registerSwitches(view: EditorView, compartments: SwitchCompartments): void {
  for (const name of Object.keys(SWITCHES) as SwitchName[]) SWITCHES[name].compartments.set(view, compartments[name]);
}

/** What the compartment `name` holds in `state`, or its initial content when the state has none yet. */
export function switchContent(name: SwitchName, compartment: Compartment, state?: EditorState): Extension {
  const sw = SWITCHES[name];
  return (state && compartment.get(state)) ?? (sw.initial ? sw.on : sw.off);
}

/** Sets the switches given, in one transaction, leaving those already right alone. */
export function setSwitches(view: EditorView, values: Partial<Record<SwitchName, boolean>>): void {
  const effects = [];
  for (const [name, on] of Object.entries(values) as [SwitchName, boolean][]) {
    const sw = SWITCHES[name];
    const compartment = sw.compartments.get(view);
    if (!compartment) continue;
    const want = on ? sw.on : sw.off;
    if (compartment.get(view.state) !== want) effects.push(compartment.reconfigure(want));
  }
  if (effects.length) view.dispatch({ effects });
}

export const setReadOnly = (view: EditorView, on: boolean) => setSwitches(view, { readOnly: on });
export const setFocusDimming = (view: EditorView, on: boolean) => setSwitches(view, { focus: on });
export const setLineWrap = (view: EditorView, on: boolean) => setSwitches(view, { wrap: on });
export const setSyntaxDim = (view: EditorView, on: boolean) => setSwitches(view, { syntaxDim: on });
