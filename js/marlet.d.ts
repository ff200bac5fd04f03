// Declarations of the page bridge, js/marlet.js: the global `marlet` and the document events it
// raises. The service modules (services/*.js) declare their own.

/** A value that can travel to native code as an argument (see docs/page_bridge.md). */
type MarletValue =
    | string
    | number
    | boolean
    | null
    | undefined
    | Date
    | MarletValue[]
    | { [key: string]: MarletValue }
    | { toJSON(): MarletValue };

/** A top-level argument: a value, or bytes (sent as a binary wrapper). */
type MarletArgument = MarletValue | ArrayBuffer | ArrayBufferView;

/**
 * Status numbers of a plugin result: 0 no result, 1 OK, 2 class not found, 3 illegal access,
 * 4 instantiation error, 5 malformed URL, 6 IO error, 7 invalid action, 8 JSON error, 9 error.
 */
type MarletStatus = 0 | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9;

/**
 * What a result carries: JSON values, an ArrayBuffer for binary results, an array of parts for
 * multipart ones.
 */
type MarletMessage = unknown;

type MarletSuccess = (message: any, status: 1) => void;
type MarletFailure = (message: any, status: Exclude<MarletStatus, 0 | 1>) => void;

interface MarletExec {
    /**
     * Sends one command. `success` runs for status 1, `error` for statuses 2 to 9 (a TypeError
     * with status 8 for arguments refused in the page), neither for 0. A malformed call throws
     * a TypeError at once.
     */
    (success: MarletSuccess | null | undefined, error: MarletFailure | null | undefined,
     service: string, action: string, args?: MarletArgument[]): void;
    /** Called by native code with each result. */
    nativeCallback(callbackId: string, status: MarletStatus | number, message: MarletMessage,
                   keepCallback: boolean | number): void;
    /** Called by native code on the fallback engine: runs fn, then hands over queued commands. */
    nativeEvalAndFetch(fn: () => void): string;
    /** The queued commands as one JSON text, or "" when there are none. */
    nativeFetchMessages(): string;
}

interface Marlet {
    /** The bridge script's version, "1.0.0". */
    readonly version: string;
    /** "ios". */
    readonly platformId: string;
    /** The folder of marlet.js, with a trailing slash; "" when it cannot be told. */
    readonly pathPrefix: string;
    readonly exec: MarletExec;
    /**
     * Sends one command; resolves with the message of status 1, rejects with the message of
     * statuses 2 to 9 (or the TypeError of refused arguments).
     */
    call<T = any>(service: string, action: string, args?: MarletArgument[]): Promise<T>;
    require(id: 'marlet/exec'): MarletExec;
    /** Raises an event on the document with `data`'s members copied onto it. */
    fireDocumentEvent(name: string, data?: Record<string, unknown>, bubbles?: boolean): void;
}

/** The service modules attach here (services/*.js); each declares its own member. */
interface MarletServices {
    define<T extends object>(name: string, service: string,
                             build: (plugin: MarletServiceClient) => T): T;
}

/** What services.js gives a module to talk to its plugin. */
interface MarletServiceClient {
    call<T = any>(action: string, args?: MarletArgument[]): Promise<T>;
    send(action: string, args?: MarletArgument[]): Promise<void>;
    events(action: string, args?: MarletArgument[]): (listener: (message: any) => void) => () => void;
}

interface TazelStopScroll {
    /** Asks native code to stop momentum scrolling; `callback` runs once it has. */
    stop(callback?: () => void): void;
    fire(): void;
}

interface DocumentEventMap {
    /** The bridge is ready; late listeners still run. */
    deviceready: Event;
    /** The application went to the background (bubbles). */
    pause: Event;
    /** It came back to the foreground. */
    resume: Event;
    /** It is about to stop being active (a call, the app switcher). */
    resign: Event;
    /** It became active. */
    active: Event;
}

declare var marlet: Marlet;
declare var marletServices: MarletServices;
declare var TazelStopScroll: TazelStopScroll;

interface Window {
    readonly marlet: Marlet;
    marletServices: MarletServices;
    readonly TazelStopScroll: TazelStopScroll;
    /** Receives the URL the application was asked to open (HandleOpenUrl). */
    handleOpenURL?: (url: string) => void;
}
