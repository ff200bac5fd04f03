// A page's code as ES modules: every declaration of every module.
import services from '../services/services.mjs';
import device, {type DeviceInfo} from '../services/device.mjs';
import file, {type Entry, type FileError, type Metadata, type Paths} from '../services/file.mjs';
import splashScreen from '../services/splash_screen.mjs';
import statusBar from '../services/status_bar.mjs';
import orientation, {type OrientationName} from '../services/orientation.mjs';
import audioRoute, {type AudioOutput, type RouteChangeReason} from '../services/audio_route.mjs';
import review from '../services/review.mjs';
import localStorage from '../services/local_storage.mjs';

export async function play(): Promise<void> {
    const custom = services.define('custom', 'Custom', (plugin) => ({
        ping: () => plugin.call<string>('ping', ['x']),
        poke: () => plugin.send('poke'),
        on: plugin.events('watch'),
    }));
    const pong: string = await custom.ping();

    const info: DeviceInfo = await device.getInfo();
    const model: string = info.manufacturer + info.model + info.platform + info.version +
        info.uuid + info.marlet;

    await splashScreen.show();
    await splashScreen.hide();

    await statusBar.overlaysWebView(false);
    await statusBar.styleDefault();
    await statusBar.styleLightContent();
    await statusBar.styleBlackTranslucent();
    await statusBar.styleBlackOpaque();
    await statusBar.backgroundColorByName('red');
    await statusBar.backgroundColorByHexString('#336699');
    await statusBar.hide();
    await statusBar.show();
    const stop = statusBar.onVisibilityChange((visible) => console.log(visible));
    statusBar.onTap(() => stop());

    const names: readonly OrientationName[] = orientation.orientations;
    await orientation.lock('portrait');
    await orientation.lock(names);
    await orientation.unlock();

    const outputs: AudioOutput[] = await audioRoute.currentOutputs();
    await audioRoute.overrideOutput('speaker');
    await audioRoute.overrideOutput('default');
    audioRoute.onRouteChange((reason: RouteChangeReason) => console.log(reason, outputs));

    await review.requestReview();

    const saved: string | null = await localStorage.backup();
    await localStorage.restore({timeout: 1000});

    const fs = await file.requestFileSystem(1, 1024);
    const all: Entry[] = await file.requestAllFileSystems();
    const paths: Paths = await file.requestAllPaths();
    const resolved: Entry = await file.resolveLocalFileSystemURI(file.toURL(fs.root));
    const save: Entry = await file.getFile(fs.root, 'save.json', {create: true, exclusive: false});
    const dir: Entry = await file.getDirectory(resolved, 'levels', {create: true});
    const parent: Entry = await file.getParent(save);
    const facts: Metadata = await file.getFileMetadata(save);
    await file.setExcludedFromBackup(save, true);
    const written: number = await file.write(save, JSON.stringify({pong, model, saved}));
    await file.write(save, new Uint8Array([1, 2]), 3);
    await file.write(save, new ArrayBuffer(4), facts.size);
    const cut: number = await file.truncate(save, 2);
    const copy: Entry = await file.copyTo(save, dir, 'copy.json');
    const moved: Entry = await file.moveTo(copy, parent);
    const entries: Entry[] = await file.readEntries(dir);
    const free: number = await file.getFreeDiskSpace();
    const exists: boolean = await file.testFileExists(paths.documentsDirectory + 'save.json');
    const isDir: boolean = await file.testDirectoryExists('/tmp');
    const text: string = await file.readAsText(save);
    const url: string = await file.readAsDataURL(save, {start: 1});
    const data: ArrayBuffer = await file.readAsArrayBuffer(save, {end: 2});
    const binary: string = await file.readAsBinaryString(save);
    await file.remove(moved);
    await file.removeRecursively(dir);
    try {
        await file.getFile(fs.root, 'missing');
    } catch (e) {
        const error = e as FileError;
        if (error.code === file.FileError.NOT_FOUND_ERR) {
            console.log(error.name, error.message, file.FileError(2).code);
        }
    }
    console.log(all, written, cut, entries, free, exists, isDir, text, url, data, binary);
}
