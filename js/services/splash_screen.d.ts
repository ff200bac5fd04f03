/// <reference path="../marlet.d.ts" />
// marletServices.splashScreen (service "SplashScreen"). The plugin answers neither action:
// each promise settles once the command is sent.

export interface SplashScreenService {
    show(): Promise<void>;
    /** Fades the launch image out (FadeSplashScreen, FadeSplashScreenDuration). */
    hide(): Promise<void>;
}

declare const splashScreen: SplashScreenService;
export default splashScreen;

declare global {
    interface MarletServices {
        readonly splashScreen: SplashScreenService;
    }
}
