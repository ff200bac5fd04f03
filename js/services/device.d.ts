/// <reference path="../marlet.d.ts" />
// marletServices.device (service "Device").

export interface DeviceInfo {
    /** "Apple". */
    manufacturer: string;
    /** The hardware model identifier. */
    model: string;
    /** "iOS". */
    platform: string;
    /** The system version, "12.4". */
    version: string;
    /** Stable for this installation of the application. */
    uuid: string;
    /** The framework's version, "4.5.3". */
    marlet: string;
    /** false. */
    isVirtual: boolean;
}

export interface DeviceService {
    /** Never rejects (but for a bridge failure: no Device feature in config.xml ...). */
    getInfo(): Promise<DeviceInfo>;
}

declare const device: DeviceService;
export default device;

declare global {
    interface MarletServices {
        readonly device: DeviceService;
    }
}
