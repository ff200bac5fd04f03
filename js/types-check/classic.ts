// A page's script loaded with <script> tags: the bridge and the modules as globals.
async function classicPage(): Promise<string> {
    // The bridge.
    marlet.exec((message, status) => console.log(message, status),
                (message, status) => console.error(message, status), 'Device', 'getDeviceInfo', []);
    marlet.exec(null, undefined, 'Console', 'logLevel', ['LOG', 'saved', {level: 3, at: new Date()}]);
    const bytes = new Uint8Array([1, 2, 3]);
    marlet.exec(null, null, 'Game', 'save', [bytes, bytes.buffer, null, [1, 'two', false]]);
    const answer: number = await marlet.call<number>('Game', 'score', []);
    const exec: MarletExec = marlet.require('marlet/exec');
    exec.nativeCallback('Game1', 1, answer, false);
    const queued: string = exec.nativeEvalAndFetch(() => {});
    marlet.fireDocumentEvent('resume', {fromBackground: true});
    document.addEventListener('deviceready', (event: Event) => console.log(event.type, queued));
    document.addEventListener('pause', () => {});
    window.handleOpenURL = (url: string) => console.log(url);
    TazelStopScroll.stop(() => {});
    const version: string = marlet.version + marlet.platformId + marlet.pathPrefix;

    // Every module through the namespace.
    const info = await marletServices.device.getInfo();
    const virtual: boolean = info.isVirtual;
    await marletServices.splashScreen.hide();
    await marletServices.review.requestReview();
    const offTap = marletServices.statusBar.onTap(() => {});
    marletServices.statusBar.onVisibilityChange((visible: boolean) => console.log(visible));
    offTap();
    await marletServices.orientation.lock(['landscape-left', 'landscape-right']);
    const outputs = await marletServices.audioRoute.currentOutputs();
    const backedUp: string | null = await marletServices.localStorage.backup({timeout: 100});
    const root = (await marletServices.file.requestFileSystem(1)).root;
    const text: string = await marletServices.file.readAsText(root, {start: 0, end: 10});
    return [version, virtual, outputs.join(), backedUp, text].join(' ');
}
classicPage();
