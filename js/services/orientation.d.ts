/// <reference path="../marlet.d.ts" />
// marletServices.orientation (service "ScreenOrientation").

export type OrientationName =
    | 'portrait'
    | 'portrait-upside-down'
    | 'landscape-left'
    | 'landscape-right';

export interface OrientationService {
    /** The four names. */
    readonly orientations: readonly OrientationName[];
    /**
     * Allows only these orientations and turns the screen to one of them (all four unlock).
     * Rejects with a TypeError for an unknown name, with the plugin's message ("Error calling
     * to set supported orientations") when the screen cannot be locked.
     */
    lock(orientations: OrientationName | readonly OrientationName[]): Promise<void>;
    /** Every orientation again; the screen returns to the one it had before the first lock. */
    unlock(): Promise<void>;
}

declare const orientation: OrientationService;
export default orientation;

declare global {
    interface MarletServices {
        readonly orientation: OrientationService;
    }
}
