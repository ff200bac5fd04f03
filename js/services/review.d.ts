/// <reference path="../marlet.d.ts" />
// marletServices.review (service "InAppRatingsReview").

export interface ReviewService {
    /** The system decides whether its prompt shows; settles once the command is sent. */
    requestReview(): Promise<void>;
}

declare const review: ReviewService;
export default review;

declare global {
    interface MarletServices {
        readonly review: ReviewService;
    }
}
