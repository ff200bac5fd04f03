/// <reference path="../marlet.d.ts" />
// marletServices.file (service "File"). Files are named by "mltfile://localhost/NAME/PATH"
// URLs; every action that names an entry takes its URL or the entry itself.

export interface Entry {
    isFile: boolean;
    isDirectory: boolean;
    name: string;
    /** The path within its file system, starting with "/". */
    fullPath: string;
    /** temporary, persistent, assets-library, library, library-nosync, documents,
     *  documents-nosync, cache, bundle, root. */
    filesystemName: string;
    /** The file:// URL of the entry on the device. */
    nativeURL: string;
}

export interface FileSystem {
    name: string;
    root: Entry;
}

export interface Metadata {
    size: number;
    type: string;
    name: string;
    fullPath: string;
    /** Milliseconds since 1970. */
    lastModifiedDate: number;
}

export interface Paths {
    applicationDirectory: string;
    applicationStorageDirectory: string;
    dataDirectory: string;
    syncedDataDirectory: string;
    documentsDirectory: string;
    cacheDirectory: string;
    tempDirectory: string;
}

export interface GetOptions {
    /** Make it when it is missing. */
    create?: boolean;
    /** With create: fail with PATH_EXISTS_ERR when it exists. */
    exclusive?: boolean;
}

export interface ReadRange {
    /** The first byte (default 0). */
    start?: number;
    /** One past the last byte (default, or negative: the end of the file). */
    end?: number;
}

export type EntryRef = Entry | string;

export interface FileErrorCodes {
    readonly NOT_FOUND_ERR: 1;
    readonly SECURITY_ERR: 2;
    readonly ABORT_ERR: 3;
    readonly NOT_READABLE_ERR: 4;
    readonly ENCODING_ERR: 5;
    readonly NO_MODIFICATION_ALLOWED_ERR: 6;
    readonly INVALID_STATE_ERR: 7;
    readonly SYNTAX_ERR: 8;
    readonly INVALID_MODIFICATION_ERR: 9;
    readonly QUOTA_EXCEEDED_ERR: 10;
    readonly TYPE_MISMATCH_ERR: 11;
    readonly PATH_EXISTS_ERR: 12;
}

/** What the actions reject with: the plugin's code (0 when it gave a text instead). */
export interface FileError extends Error {
    name: 'FileError';
    code: number;
}

export interface FileErrorConstructor extends FileErrorCodes {
    (code: number, message?: string): FileError;
    readonly prototype: FileError;
}

export interface FileService {
    readonly FileError: FileErrorConstructor;
    /** "mltfile://localhost/NAME/PATH" of an entry (a URL is returned as it is). */
    toURL(entry: EntryRef): string;
    /** File system number `type` (0 temporary, 1 persistent, ...); `size` bytes must be free. */
    requestFileSystem(type: number, size?: number): Promise<FileSystem>;
    requestAllFileSystems(): Promise<Entry[]>;
    requestAllPaths(): Promise<Paths>;
    resolveLocalFileSystemURI(url: string): Promise<Entry>;
    getFile(directory: EntryRef, path: string, options?: GetOptions): Promise<Entry>;
    getDirectory(directory: EntryRef, path: string, options?: GetOptions): Promise<Entry>;
    getParent(entry: EntryRef): Promise<Entry>;
    getFileMetadata(entry: EntryRef): Promise<Metadata>;
    /** Keeps the entry out of the device's backups (true) or lets it in again. */
    setExcludedFromBackup(entry: EntryRef, excluded: boolean): Promise<void>;
    remove(entry: EntryRef): Promise<void>;
    removeRecursively(entry: EntryRef): Promise<void>;
    copyTo(entry: EntryRef, parent: EntryRef, newName?: string): Promise<Entry>;
    moveTo(entry: EntryRef, parent: EntryRef, newName?: string): Promise<Entry>;
    readEntries(directory: EntryRef): Promise<Entry[]>;
    getFreeDiskSpace(): Promise<number>;
    /** An absolute path within the application's folders. */
    testFileExists(path: string): Promise<boolean>;
    testDirectoryExists(path: string): Promise<boolean>;
    readAsText(entry: EntryRef, range?: ReadRange): Promise<string>;
    readAsDataURL(entry: EntryRef, range?: ReadRange): Promise<string>;
    readAsArrayBuffer(entry: EntryRef, range?: ReadRange): Promise<ArrayBuffer>;
    readAsBinaryString(entry: EntryRef, range?: ReadRange): Promise<string>;
    /** The number of bytes written. */
    write(entry: EntryRef, data: string | ArrayBuffer | ArrayBufferView, position?: number): Promise<number>;
    /** The new length. */
    truncate(entry: EntryRef, length: number): Promise<number>;
}

declare const file: FileService;
export default file;

declare global {
    interface MarletServices {
        readonly file: FileService;
    }
}
