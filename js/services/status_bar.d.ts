/// <reference path="../marlet.d.ts" />
// marletServices.statusBar (service "StatusBar"). The actions are never answered: each promise
// settles once the command is sent (or rejects at once for an argument of the wrong kind).

export interface StatusBarService {
    /** true: the web view lies under the bar; false: it starts below it. */
    overlaysWebView(overlays: boolean): Promise<void>;
    /** Dark text. */
    styleDefault(): Promise<void>;
    /** Light text; the two below are the same. */
    styleLightContent(): Promise<void>;
    styleBlackTranslucent(): Promise<void>;
    styleBlackOpaque(): Promise<void>;
    /** A colour name: "black", "red", "darkGray", "clear" ... (unknown names do nothing). */
    backgroundColorByName(name: string): Promise<void>;
    /** "#RRGGBB"; anything else rejects with a TypeError. */
    backgroundColorByHexString(hex: string): Promise<void>;
    hide(): Promise<void>;
    show(): Promise<void>;
    /** listener(visible) at once and at each change; returns a function that removes it. */
    onVisibilityChange(listener: (visible: boolean) => void): () => void;
    /** listener() when the user taps the bar; returns a function that removes it. */
    onTap(listener: () => void): () => void;
}

declare const statusBar: StatusBarService;
export default statusBar;

declare global {
    interface MarletServices {
        readonly statusBar: StatusBarService;
    }
}
