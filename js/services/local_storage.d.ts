/// <reference path="../marlet.d.ts" />
// marletServices.localStorage (service "LocalStorage"): the copy of the page's web storage kept
// in Documents/Backups with the preference BackupWebStorage = "local".

export interface CopyOptions {
    /** Milliseconds to wait for an answer before settling with null (default 5000). */
    timeout?: number;
}

export interface LocalStorageService {
    /**
     * Refreshes the copy. Resolves with the first store's answer ("Backed up: localStorage"),
     * or null when none came in time (no store needed copying); rejects with an Error carrying
     * the plugin's message when a copy failed.
     */
    backup(options?: CopyOptions): Promise<string | null>;
    /** Puts the copy back ("Restored: localStorage"); as backup. */
    restore(options?: CopyOptions): Promise<string | null>;
}

declare const localStorage: LocalStorageService;
export default localStorage;

declare global {
    interface MarletServices {
        readonly localStorage: LocalStorageService;
    }
}
