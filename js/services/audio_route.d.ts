/// <reference path="../marlet.d.ts" />
// marletServices.audioRoute (service "AudioRoute").

export type AudioOutput =
    | 'line-out'
    | 'headphones'
    | 'bluetooth-a2dp'
    | 'builtin-receiver'
    | 'builtin-speaker'
    | 'hdmi'
    | 'airplay'
    | 'bluetooth-le'
    | 'unknown';

export type RouteChangeReason =
    | 'new-device-available'
    | 'old-device-unavailable'
    | 'category-change'
    | 'override'
    | 'wake-from-sleep'
    | 'no-suitable-route-for-category'
    | 'route-config-change'
    | 'unknown';

export interface AudioRouteService {
    /** The outputs of the current route, in its order (empty without any). */
    currentOutputs(): Promise<AudioOutput[]>;
    /**
     * "speaker" forces the built-in speaker; any other text ("default") removes the override.
     * Rejects with the system's message when that fails.
     */
    overrideOutput(output: 'speaker' | 'default' | (string & {})): Promise<void>;
    /** listener(reason) at each route change; returns a function that removes it. */
    onRouteChange(listener: (reason: RouteChangeReason) => void): () => void;
}

declare const audioRoute: AudioRouteService;
export default audioRoute;

declare global {
    interface MarletServices {
        readonly audioRoute: AudioRouteService;
    }
}
